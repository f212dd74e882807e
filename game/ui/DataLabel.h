#pragma once

#include <cstdint>

/// Two numbers a screen hangs on its nodes (the upgrade screen: gold shown and gold drained).
class DataLabel {
public:
    [[nodiscard]] std::int64_t getNameN() const { return nameN; }
    void setNameN(std::int64_t n) { nameN = n; }
    [[nodiscard]] std::int64_t getTagN() const { return tagN; }
    void setTagN(std::int64_t n) { tagN = n; }

    std::int64_t nameN = 0;
    std::int64_t tagN = 0;
};
