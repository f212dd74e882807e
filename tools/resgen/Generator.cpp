/*
 * Builds the resource tree from art.json, tables.json, effects.json and the text table. The
 * constructor loads these inputs, then run() writes the default tables, draws the pictures on
 * several threads and adds effects, sounds, texts and fonts. Picture jobs are first collected on
 * the calling thread, where out_ hands out their paths, and then each draws on a canvas of its
 * own. The jobs share the painter and the language list, which must stay alive and unchanged until
 * runJobs() returns. out_.commit() is the last step of run().
 */
#include "Generator.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "Canvas.h"
#include "DefaultTables.h"
#include "EffectFiles.h"
#include "FontSet.h"
#include "Mp3Encoder.h"
#include "PicturePainter.h"
#include "SoundSynth.h"
#include "TextSheet.h"

namespace resgen {

namespace fs = std::filesystem;

namespace {

constexpr const char* kTextTable = "texts.tsv";

// Replaces the first match only; text without one comes back unchanged.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// Runs a program with its arguments (no shell) and waits for it; its exit status, or -1 when it
// could not be started or did not exit.
int runProgram(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    // The pointers lead into the strings of args, which outlive the call. The const_cast only
    // satisfies the signature of posix_spawnp.
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    // A child ended by a signal has no exit status and counts as -1.
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// Both numbers must be at least 1, and fractions are cut off: 12.9 becomes 12.
std::pair<int, int> sizeOf(const Params& p) {
    const std::vector<double> size = p.numbers("size");
    if (size.size() != 2 || size[0] < 1 || size[1] < 1) p.fail("needs \"size\": [width, height]");
    return {static_cast<int>(size[0]), static_cast<int>(size[1])};
}

}  // namespace

Generator::Generator(fs::path assets, fs::path destination, int jobs)
    : assets_(std::move(assets)), out_(std::move(destination)), jobs_(std::max(1, jobs)) {
    art_ = loadJsonFile((assets_ / "art.json").string());
    tables_ = loadJsonFile((assets_ / "tables.json").string());
    effects_ = loadJsonFile((assets_ / "effects.json").string());
    // Words of the pictures come from the game's text table, named "@key" in the manifest.
    const TextSheet texts(assets_ / kTextTable);
    texts.resolve(art_, art_.GetAllocator());
    // Printable ASCII too: the numbers, units and names the game puts into its texts.
    for (char c = ' '; c <= '~'; ++c) fontCharacters_ += c;
    fontCharacters_ += texts.allTexts();
    const Params art(art_, "art.json");
    for (const Params& l : art.children("languages")) {
        Language language{l.string("code"), l.string("folder")};
        // The folder takes the place of "{lang}" as it stands, so it has to bring its own slash:
        // "a/{lang}b.png" with "en/" becomes "a/en/b.png".
        if (language.code.empty() || language.folder.empty() || language.folder.back() != '/') {
            l.fail("needs a \"code\" and a \"folder\" ending in /");
        }
        languages_.push_back(language);
    }
    if (languages_.empty()) art.fail("has no languages");
}

// Threads take job indices from one shared counter, so each job runs once and a slow one holds up
// only its own thread. A failing job does not stop the others; the first message recorded is
// thrown at the end.
void Generator::runJobs(std::vector<std::function<void()>>& jobs) const {
    std::atomic<std::size_t> next{0};
    std::mutex errorMutex;
    std::string error;
    auto worker = [&] {
        // next++ yields the old value: with 3 jobs and 2 threads, the indices 0, 1 and 2 are
        // worked on, and 3 and 4 end the loops.
        for (std::size_t i = next++; i < jobs.size(); i = next++) {
            try {
                jobs[i]();
            } catch (const std::exception& e) {
                std::lock_guard lock(errorMutex);
                if (error.empty()) error = e.what();
            }
        }
    };
    std::vector<std::thread> threads;
    // Counting starts at 1 because the calling thread works too: jobs_ = 4 starts 3 threads, and
    // jobs_ = 1 starts none.
    for (int t = 1; t < jobs_; ++t) threads.emplace_back(worker);
    worker();
    for (auto& t : threads) t.join();
    // After the joins no other thread can write error, so it is read without the lock. Throwing
    // before them would destroy joinable threads, which terminates the program.
    if (!error.empty()) throw std::runtime_error(error);
}

const Language& Generator::fallbackLanguage() const {
    for (const Language& language : languages_)
        if (language.code == "en") return language;
    // The constructor rejects an empty list, so there is a first language to return.
    return languages_.front();
}

void Generator::addPictureJobs(std::vector<std::function<void()>>& jobs, const PicturePainter& painter) {
    const Params art(art_, "art.json");
    for (const Params& picture : art.children("pictures")) {
        const std::string file = picture.string("file");
        if (file.empty()) picture.fail("has no \"file\"");
        const auto [w, h] = sizeOf(picture);
        auto addJob = [&](const Language* language, const std::string& name) {
            // The path is taken now, while the jobs are being collected, so that worker threads do
            // not use out_.
            const fs::path path = out_.place(name);
            // language points into languages_ or is null, and painter is a reference; picture,
            // path and size are the job's own copies.
            jobs.emplace_back([&painter, picture, language, path, w = w, h = h] {
                Canvas canvas(w, h);
                painter.paint(canvas, picture, language);
                canvas.writePng(path);
            });
        };
        if (file.find("{lang}") == std::string::npos) {
            addJob(nullptr, file);
            continue;
        }
        for (const Language& language : languages_) addJob(&language, replaced(file, "{lang}", language.folder));
        // Without a language folder (no Language.plist) the game asks for the bare name; English
        // there keeps every button of the game drawn and pressable.
        addJob(&fallbackLanguage(), replaced(file, "{lang}", ""));
    }
}

void Generator::addSpinnerJobs(std::vector<std::function<void()>>& jobs, const PicturePainter& painter,
                               const DefaultTables& tables) {
    const Params spinnerArt = Params(art_, "art.json").child("spinnerArt");
    const int size = static_cast<int>(spinnerArt.number("size", 420));
    const std::vector<Params> series = spinnerArt.children("series");
    for (const SpinnerEntry& e : tables.spinners()) {
        // Series count from 1 and the list from 0: with 3 looks, series 3 uses index 2 and series
        // 4 is an error.
        if (e.series > static_cast<int>(series.size())) {
            spinnerArt.fail("has no look for series " + std::to_string(e.series));
        }
        const Params& s = series[static_cast<std::size_t>(e.series - 1)];
        SpinnerLook look{s.color("body"), s.color("accent"), static_cast<int>(s.number("shape")), e.level};
        const fs::path path = out_.place(e.picture);
        jobs.emplace_back([&painter, look, path, size] {
            Canvas canvas(size, size);
            painter.paintSpinner(canvas, look);
            canvas.writePng(path);
        });
    }
}

void Generator::addEffectJobs(std::vector<std::function<void()>>& jobs, const PicturePainter& painter,
                              const EffectFiles& effects) {
    for (const auto& [name, picture] : effects.pictures()) {
        const auto [w, h] = sizeOf(picture);
        const fs::path path = out_.place(name);
        // The list from pictures() is a temporary that ends with the loop, so each job carries its
        // own copies. Effect pictures are drawn without a language.
        jobs.emplace_back([&painter, picture = picture, path, w = w, h = h] {
            Canvas canvas(w, h);
            painter.paint(canvas, picture, nullptr);
            canvas.writePng(path);
        });
    }
}

void Generator::writeSounds() {
    const SoundSynth synth;
    for (const Params& sound : Params(art_, "art.json").children("sounds")) {
        const std::string kind = sound.string("kind");
        std::vector<std::int16_t> pcm;
        if (kind == "tick") {
            pcm = synth.tick(sound.number("pitch", 880), sound.number("seconds", 0.12));
        } else if (kind == "chest") {
            pcm = synth.chest();
        } else if (kind == "fanfare") {
            pcm = synth.fanfare();
        } else {
            sound.fail("unknown sound kind \"" + kind + "\"");
        }
        out_.write(sound.string("file"), Mp3Encoder::encode(pcm, SoundSynth::kSampleRate));
    }
}


// The game gets the same table from which the constructor resolved the words in the pictures.
void Generator::copyTexts() { out_.copy("res/" + std::string(kTextTable), assets_ / kTextTable); }

void Generator::copyFonts() {
    for (const Params& font : Params(art_, "art.json").children("fonts")) {
        if (font.flag("subset")) {
            subsetFont(font.string("file"), font.string("from"), static_cast<int>(font.number("face", 0)));
        } else {
            out_.copy(font.string("file"), font.string("from"));
        }
    }
}

void Generator::subsetFont(const std::string& file, const std::string& from, int face) {
    // The process id keeps generators running at the same time from sharing this file.
    const fs::path characters =
        fs::temp_directory_path() / ("resgen-" + std::to_string(::getpid()) + "-characters.txt");
    {
        // The inner scope closes the stream, which flushes the characters before pyftsubset opens
        // the file.
        std::ofstream out(characters, std::ios::binary);
        out << fontCharacters_;
        if (!out) throw std::runtime_error(characters.string() + ": cannot be written");
    }
    // No shell is involved, so the asterisks reach pyftsubset as written and paths with spaces
    // need no quoting.
    const std::vector<std::string> args = {"pyftsubset", from, "--font-number=" + std::to_string(face),
                                           "--text-file=" + characters.string(), "--output-file=" + out_.place(file).string(),
                                           "--layout-features=*", "--name-IDs=*", "--name-languages=*", "--no-hinting",
                                           "--drop-tables+=FFTM"};
    const int status = runProgram(args);
    // Removed before the status is checked, so that a failed subset leaves no temporary file
    // either.
    fs::remove(characters);
    if (status != 0) {
        throw std::runtime_error(from + ": pyftsubset (Debian package fonttools) could not subset it (status " +
                                 std::to_string(status) + ")");
    }
}

void Generator::run() {
    const Params art(art_, "art.json");
    const Params spinnerArt = art.child("spinnerArt");
    // The tables come first because addSpinnerJobs() takes its models and picture names from them.
    const DefaultTables tables(Params(tables_, "tables.json"), languages_, spinnerArt.string("file"));
    tables.write(out_);

    const Params drawing = art.child("drawingFonts");
    const FontSet fonts(FontSources{drawing.string("cjkBold"), drawing.string("cjkRegular"),
                                    drawing.string("cjkFamily"), drawing.string("latinBold"),
                                    drawing.string("latinRegular")});
    // Declared after fonts, so it is destroyed before the faces it draws with.
    const PicturePainter painter(fonts);
    const EffectFiles effects(Params(effects_, "effects.json"));
    {
        std::vector<std::function<void()>> jobs;
        addPictureJobs(jobs, painter);
        addSpinnerJobs(jobs, painter, tables);
        addEffectJobs(jobs, painter, effects);
        runJobs(jobs);
    }
    effects.write(out_);
    writeSounds();
    copyTexts();
    copyFonts();
    // An exception in an earlier step skips the commit.
    out_.commit();
}

std::string Generator::summary() const {
    std::ostringstream text;
    int total = 0;
    // Adds up the folders as it lists them: counts of 3 and 2 give a total of 5.
    for (const auto& [folder, count] : out_.counts()) {
        text << "  " << folder << ": " << count << "\n";
        total += count;
    }
    text << "  total: " << total << " files\n";
    return text.str();
}

}  // namespace resgen
