#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "OutputTree.h"
#include "Params.h"

namespace resgen {

class DefaultTables;
class EffectFiles;
class PicturePainter;

/// Builds the whole resource tree from the assets folder: pictures of the art manifest (one per
/// language folder where the name holds "{lang}", and an English one without the folder), the spinner pictures, the default tables, the
/// sounds, the effect files, the text table and the fonts.
class Generator {
public:
    Generator(std::filesystem::path assets, std::filesystem::path destination, int jobs);

    /// Generates and swaps the new tree in; throws std::runtime_error on the first fault.
    void run();
    /// One line per folder with the number of files written, for the build log.
    [[nodiscard]] std::string summary() const;

private:
    void addPictureJobs(std::vector<std::function<void()>>& jobs, const PicturePainter& painter);
    void addSpinnerJobs(std::vector<std::function<void()>>& jobs, const PicturePainter& painter,
                        const DefaultTables& tables);
    void addEffectJobs(std::vector<std::function<void()>>& jobs, const PicturePainter& painter,
                       const EffectFiles& effects);
    void writeSounds();
    /// The game's text table, as it stands, to res/.
    void copyTexts();
    void copyFonts();
    /// Writes face `face` of the font file `from` to `file` with only the glyphs of
    /// fontCharacters_ (through fontTools' pyftsubset); throws when it cannot.
    void subsetFont(const std::string& file, const std::string& from, int face);
    void runJobs(std::vector<std::function<void()>>& jobs) const;
    /// English, drawn also without a language folder.
    [[nodiscard]] const Language& fallbackLanguage() const;

    std::filesystem::path assets_;
    OutputTree out_;
    int jobs_;
    rapidjson::Document art_;
    rapidjson::Document tables_;
    rapidjson::Document effects_;
    std::vector<Language> languages_;
    /// What the game's labels may show: the text table and printable ASCII (UTF-8).
    std::string fontCharacters_;
};

}  // namespace resgen
