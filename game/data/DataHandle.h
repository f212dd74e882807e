#pragma once

#include <string>

#include "engine/base/Value.h"

/// The one way to the player's stored state: the preferences store and the tables in the
/// writable directory. Holds nothing itself; every read goes to the store or the file.
class DataHandle {
public:
    static DataHandle* getInstance();

    /// "_currentSpinnerId": the main spinner's id; empty when none was stored.
    std::string getCurrentSpinnerId();
    void setCurrentSpinnerId(const std::string& spinnerId);
    /// "_isGuideFinish".
    bool getIsGuideFinish();
    void setIsGuideFinish(bool finished);

    /// One field of one spinner of SpinnerModel.plist; null when the spinner is not there.
    engine::Value getSpinnerInfoFromPlist(const std::string& spinnerId, const std::string& key);

private:
    DataHandle() = default;
    /// The working copy's path, copied from the default table under "res/plist/" when missing.
    std::string workingCopy(const std::string& fileName);
};
