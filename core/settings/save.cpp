#include "core/settings/save.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <functional>
#include <iterator>
#include <mutex>
#include <string_view>
#include <utility>
#include <vector>

#include "core/files/writer.h"
#include "core/log/log.h"
#include "core/platform/platform.h"
#include "core/record/fields.h"
#include "core/settings/config.h"
#include "core/settings/ini.h"

namespace ashen {

namespace settings {

std::string g_mainPath = "Tarnwick.ini";
std::string g_mainDiskText;
bool g_mainOnDisk = false;
bool g_mainLeftAlone = false;
bool g_worldLeftAlone = false;
std::string g_mainProblem;
std::string g_worldProblem;
bool g_worldMustWrite = false;
bool g_worldLoaded = false;
bool g_worldWorthBackup = false;
bool g_worldBackupTaken = false;

namespace {

constexpr uint32_t kLoadWaitMs = 15000;
constexpr const char* kWorldName = "Tarnwick.world.ini";
constexpr const char* kLegacySection = "Legacy sources";

enum FileKind { kMain = 0, kWorld = 1 };

// Shared with the writer thread: a failed write of the main file.
std::mutex g_writeLock;
bool g_mainWriteFailed = false;
// Used by the save jobs alone.
bool g_failureLogged[2] = {false, false};
// Told each time the game's side has read or changed what it shares with the
// save jobs (tests make the writer thread go on at a moment of their choice).
std::function<void()> g_sharedStateHook;
// World saves are numbered as they are handed to the writer (game's thread).
// g_worldDone is the number of the last whose run found the world file to
// hold the world as it stood then, written or unchanged (the writer's).
uint64_t g_worldHanded = 0;
std::atomic<uint64_t> g_worldDone{0};
// The world file's "Legacy sources" as read (game's thread).
KeyValues g_legacySources;

using Seals = std::vector<std::pair<std::string, std::string>>;

// Secrets sealed since the last main file write was handed in (game's
// thread); those of the world file are under WorldLock().
Seals g_mainSeals;
Seals g_worldSeals;

// Puts the sealed form in place of every clear text, or drops the lines that
// hold a clear text whose sealed form is empty; true when one was there.
bool ApplySeals(std::string& text, const Seals& seals) {
    bool found = false;
    for (const auto& [clear, sealed] : seals)
        for (size_t at = text.find(clear); at != std::string::npos; at = text.find(clear, at)) {
            found = true;
            if (!sealed.empty()) {
                text.replace(at, clear.size(), sealed);
                at += sealed.size();
                continue;
            }
            const size_t before = text.rfind('\n', at);
            const size_t start = before == std::string::npos ? 0 : before + 1;
            const size_t end = text.find('\n', at);
            text.erase(start, end == std::string::npos ? std::string::npos : end + 1 - start);
            at = start;
        }
    return found;
}

void SharedStateSeen() {
    if (g_sharedStateHook) g_sharedStateHook();
}

// Takes a failed write of the main file: it is written again in full at the
// next save.
void TakeWriteResults() {
    {
        std::lock_guard<std::mutex> hold(g_writeLock);
        if (g_mainWriteFailed) {
            g_mainWriteFailed = false;
            g_mainChanged = true;
            g_mainOnDisk = false;
        }
    }
    SharedStateSeen();
}

void NoteWorldDone(uint64_t number) {
    uint64_t done = g_worldDone.load();
    while (done < number && !g_worldDone.compare_exchange_weak(done, number)) {
    }
}

size_t BaseNameStart(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? 0 : slash + 1;
}

// The active profile, named from the main file's name.
std::string ProfileName() {
    const std::string base = g_mainPath.substr(BaseNameStart(g_mainPath));
    static const std::string kPrefix = "Tarnwick.";
    if (base == "Tarnwick.ini") return "Default";
    if (base.size() > kPrefix.size() + 4 && base.compare(0, kPrefix.size(), kPrefix) == 0)
        return base.substr(kPrefix.size(), base.size() - kPrefix.size() - 4);
    return base;
}

// Removes the main-file keys that the world file's "Legacy sources" names for
// the active profile; true when one was removed.
bool ApplyLegacySources() {
    const std::string profile = ProfileName();
    bool removed = false;
    for (const auto& entry : g_legacySources) {
        const std::vector<std::string> cells = record::Split(entry.second);
        if (cells.size() != 3 || cells[0] != profile) continue;
        const auto section = g_mainSections.find(cells[1]);
        if (section != g_mainSections.end() && section->second.erase(cells[2])) removed = true;
    }
    return removed;
}

}  // namespace

void Hand(SaveJob job) {
    files::Enqueue([job = std::move(job)]() mutable { Save(job); });
}

void detail::SetSharedStateHook(std::function<void()> hook) { g_sharedStateHook = std::move(hook); }

namespace {

void WriteMainFile() {
    g_mainChanged = false;
    std::string text = BuildMainText();
    if (g_mainOnDisk && text == g_mainDiskText) return;
    g_mainDiskText = text;
    g_mainOnDisk = true;
    SaveJob job;
    job.path = g_mainPath;
    job.text = std::move(text);
    job.seals = std::move(g_mainSeals);
    g_mainSeals.clear();
    Hand(std::move(job));
}

}  // namespace

void SetMainFile(const std::string& path) {
    if (path == g_mainPath) return;
    g_mainPath = path;
    g_mainLeftAlone = false;
    g_mainOnDisk = false;
    g_mainProblem.clear();
    g_mainChanged = true;
}

std::string WorldFile() { return g_mainPath.substr(0, BaseNameStart(g_mainPath)) + kWorldName; }

std::string ProblemText() {
    if (!g_mainProblem.empty() && !g_worldProblem.empty()) return g_mainProblem + ". " + g_worldProblem;
    return g_mainProblem.empty() ? g_worldProblem : g_mainProblem;
}

void ForgetWorldLoad() {
    const std::lock_guard<std::recursive_mutex> hold(WorldLock());
    g_worldLoaded = false;
    g_worldWorthBackup = false;
    g_worldBackupTaken = false;
}

void SealInCopies(const std::string& clear, const std::string& sealed) {
    if (clear.empty()) return;
    {
        const std::lock_guard<std::recursive_mutex> hold(WorldLock());
        g_worldSeals.emplace_back(clear, sealed);
        g_worldChanged = true;
        g_worldMustWrite = true;
    }
    // The main file's keys that hold it take the sealed form (or go), and
    // its next write seals its copies.
    const Seals seal{{clear, sealed}};
    bool found = false;
    const auto sealIn = [&](KeyValues& keys) {
        for (auto it = keys.begin(); it != keys.end();) {
            const bool holds = ApplySeals(it->second, seal);
            found = found || holds;
            it = holds && sealed.empty() ? keys.erase(it) : std::next(it);
        }
    };
    for (auto& [name, section] : g_asLoaded) sealIn(section.keys);
    for (auto& [name, keys] : g_mainSections) sealIn(keys);
    if (!found) return;
    g_mainSeals.emplace_back(clear, sealed);
    g_mainChanged = true;
}

bool PutAside(const std::string& path) {
    return platform::MoveReplace(path, path + ".damaged", false) == platform::kOk;
}

void LeaveAlone(bool& flag, std::string& problem, const std::string& path, const char* what) {
    flag = true;
    problem = path + " " + what + ": it is left alone, and nothing is saved to it until it has been read";
    log::Error("settings: %s", problem.c_str());
}

namespace {

// Keys to a run of a world section's text: a run that grew past twice this
// many is cut in runs of this many.
constexpr size_t kRunKeys = 32;

// The end of every section's text.
const std::shared_ptr<const std::string>& SectionEnd() {
    static const auto* end = new std::shared_ptr<const std::string>(std::make_shared<const std::string>(kSectionEnd));
    return *end;
}

// A run as made: its first key, its text and where its lines end.
struct MadeRun {
    std::string first;
    std::string text;
    std::vector<LineEnd> lines;
};

void AddLine(MadeRun& run, const std::string& key, const std::string& value) {
    WriteKeyLine(run.text, key, value);
    const size_t nuls = static_cast<size_t>(std::count(key.begin(), key.end(), '\0'));
    run.lines.push_back({static_cast<uint32_t>(run.text.size()), static_cast<uint32_t>(key.size() - nuls)});
}

// The run cut in runs of kRunKeys lines when it holds more than twice that.
// The first keys of the later runs are their lines' keys as written: the
// keys themselves, as keys come as C texts or from a file's lines and so hold
// no NUL byte.
std::vector<MadeRun> Cut(MadeRun run) {
    std::vector<MadeRun> runs;
    if (run.lines.size() <= 2 * kRunKeys) {
        runs.push_back(std::move(run));
        return runs;
    }
    for (size_t from = 0; from < run.lines.size(); from += kRunKeys) {
        const size_t to = std::min(from + kRunKeys, run.lines.size());
        const uint32_t begin = from == 0 ? 0 : run.lines[from - 1].end;
        MadeRun& piece = runs.emplace_back();
        piece.first = from == 0 ? std::move(run.first) : run.text.substr(begin, run.lines[from].keyLength);
        piece.text = run.text.substr(begin, run.lines[to - 1].end - begin);
        for (size_t i = from; i < to; ++i) piece.lines.push_back({run.lines[i].end - begin, run.lines[i].keyLength});
    }
    return runs;
}

// Run `run` of the section made from its keys, in runs of kRunKeys keys.
std::vector<MadeRun> RunsFromKeys(const WorldSection& section, size_t run) {
    const std::vector<std::string>& firsts = section.runFirsts;
    const auto from = section.keys.lower_bound(firsts[run]);
    const auto to = run + 1 == firsts.size() ? section.keys.end() : section.keys.lower_bound(firsts[run + 1]);
    std::vector<MadeRun> made;
    for (auto key = from; key != to; ++key) {
        if (made.empty() || made.back().lines.size() == kRunKeys) {
            const bool firstRun = made.empty();
            MadeRun& piece = made.emplace_back();
            piece.first = firstRun ? firsts[run] : key->first;
            piece.lines.reserve(kRunKeys);
        }
        AddLine(made.back(), key->first, key->second);
    }
    return made;
}

// Run `run` of the section with the changes [begin, end), ordered by key,
// one a key, put in place of the lines they replace; the other lines are
// copied as they are.
MadeRun PatchedRun(const WorldSection& section, size_t run, std::vector<KeyChange>::const_iterator begin,
                   std::vector<KeyChange>::const_iterator end) {
    const std::string& old = *(*section.texts)[run + 1];
    const std::vector<LineEnd>& lines = section.runLines[run];
    const auto start = [&lines](size_t i) -> size_t { return i == 0 ? 0 : lines[i - 1].end; };
    const auto keyOf = [&](size_t i) { return std::string_view(old).substr(start(i), lines[i].keyLength); };
    MadeRun made;
    made.first = section.runFirsts[run];
    made.text.reserve(old.size() + 256);
    made.lines.reserve(lines.size() + static_cast<size_t>(end - begin));
    size_t next = 0;  // the first old line not yet copied or passed
    const auto copyTo = [&](size_t to) {
        if (to <= next) return;
        const size_t from = start(next);
        const size_t base = made.text.size();
        made.text.append(old, from, start(to) - from);
        for (size_t i = next; i < to; ++i)
            made.lines.push_back({static_cast<uint32_t>(lines[i].end - from + base), lines[i].keyLength});
        next = to;
    };
    for (auto change = begin; change != end; ++change) {
        const std::string_view key = change->key;
        size_t low = next, high = lines.size();
        while (low < high) {
            const size_t middle = low + (high - low) / 2;
            if (keyOf(middle) < key)
                low = middle + 1;
            else
                high = middle;
        }
        copyTo(low);
        if (next < lines.size() && keyOf(next) == key) ++next;
        if (!change->removed) AddLine(made, change->key, change->value);
    }
    copyTo(lines.size());
    return made;
}

// Puts the made runs in place of run `run`; an empty first run stays, empty.
// True when the text of the key lines changed.
bool PutRuns(WorldSection& section, size_t run, std::vector<MadeRun> made) {
    TextList& texts = *section.texts;
    std::vector<std::string>& firsts = section.runFirsts;
    std::vector<std::vector<LineEnd>>& lines = section.runLines;
    const std::string& old = *texts[run + 1];
    size_t at = 0;
    bool same = true;
    for (const MadeRun& piece : made) {
        same = same && old.compare(at, piece.text.size(), piece.text) == 0;
        at += piece.text.size();
    }
    same = same && at == old.size();
    const auto place = static_cast<std::ptrdiff_t>(run);
    if (made.empty() || (made.size() == 1 && made[0].lines.empty())) {
        if (run > 0) {
            firsts.erase(firsts.begin() + place);
            lines.erase(lines.begin() + place);
            texts.erase(texts.begin() + place + 1);
        } else {
            lines[0].clear();
            texts[1] = std::make_shared<const std::string>();
        }
        return !same;
    }
    texts[run + 1] = std::make_shared<const std::string>(std::move(made[0].text));
    lines[run] = std::move(made[0].lines);
    for (size_t i = 1; i < made.size(); ++i) {
        const auto after = place + static_cast<std::ptrdiff_t>(i);
        firsts.insert(firsts.begin() + after, std::move(made[i].first));
        lines.insert(lines.begin() + after, std::move(made[i].lines));
        texts.insert(texts.begin() + after + 1, std::make_shared<const std::string>(std::move(made[i].text)));
    }
    return !same;
}

// True when the two lists' texts of the key lines (all but the first and
// the last text), joined, are the same.
bool SameKeyLines(const TextList& a, const TextList& b) {
    size_t i = 1, j = 1, at = 0, bt = 0;
    for (;;) {
        while (i + 1 < a.size() && at == a[i]->size()) {
            ++i;
            at = 0;
        }
        while (j + 1 < b.size() && bt == b[j]->size()) {
            ++j;
            bt = 0;
        }
        const bool aDone = i + 1 >= a.size(), bDone = j + 1 >= b.size();
        if (aDone || bDone) return aDone && bDone;
        const size_t n = std::min(a[i]->size() - at, b[j]->size() - bt);
        if (a[i]->compare(at, n, *b[j], bt, n) != 0) return false;
        at += n;
        bt += n;
    }
}

// Makes the section's runs again from its keys; true when the text of the
// key lines changed.
bool MakeAllRuns(const std::string& name, WorldSection& section) {
    const std::shared_ptr<TextList> old = section.texts;
    auto texts = std::make_shared<TextList>();
    std::string heading;
    WriteHeading(heading, name);
    texts->push_back(std::make_shared<const std::string>(std::move(heading)));
    texts->push_back(std::make_shared<const std::string>());
    texts->push_back(SectionEnd());
    section.texts = std::move(texts);
    section.runFirsts.assign(1, std::string());
    section.runLines.assign(1, std::vector<LineEnd>());
    section.changes.clear();
    section.remake = false;
    PutRuns(section, 0, RunsFromKeys(section, 0));
    return !old || !SameKeyLines(*old, *section.texts);
}

// Brings the texts of the section's runs up to its keys: the changed keys'
// lines put into the runs that hold them (every run made again from the keys
// when they are to be remade); true when the text of the key lines changed.
bool MakeRuns(const std::string& name, WorldSection& section) {
    if (!section.texts || section.runFirsts.empty() || section.remake)
        return MakeAllRuns(name, section);
    if (section.changes.empty()) return false;
    // A job handed to the writer may still hold the list.
    if (section.texts.use_count() > 1)
        section.texts = std::make_shared<TextList>(*section.texts);
    else
        std::atomic_thread_fence(std::memory_order_acquire);
    // The last change of each key, in key order.
    std::vector<KeyChange> changes = std::move(section.changes);
    section.changes.clear();
    std::stable_sort(changes.begin(), changes.end(),
                     [](const KeyChange& a, const KeyChange& b) { return a.key < b.key; });
    std::vector<KeyChange> last;
    last.reserve(changes.size());
    for (size_t i = 0; i < changes.size(); ++i)
        if (i + 1 == changes.size() || changes[i + 1].key != changes[i].key) last.push_back(std::move(changes[i]));
    // From the last run to the first, so that a run cut or dropped leaves
    // the places of those before it as they are.
    const std::vector<std::string>& firsts = section.runFirsts;
    bool changed = false;
    auto end = last.cend();
    while (end != last.cbegin()) {
        const auto holder = std::upper_bound(firsts.begin(), firsts.end(), (end - 1)->key);
        const size_t run = static_cast<size_t>(holder - firsts.begin()) - 1;
        const auto begin = std::partition_point(last.cbegin(), end,
                                                [&](const KeyChange& change) { return change.key < firsts[run]; });
        if (PutRuns(section, run, Cut(PatchedRun(section, run, begin, end)))) changed = true;
        end = begin;
    }
    return changed;
}

// What the last load found of the files, for its settling: ParseIni's
// answers for the main file and the world file (kIniRead when it kept the
// world), and whether the world file's backup was read in its place.
struct Found {
    std::string mainPath;
    int main = kIniRead;
    std::string worldPath;
    int world = kIniRead;
    bool backupRead = false;
};
Found g_found;

// Reads the world file into the store (with its backup when the file makes
// no sense or cannot be read).
void LoadWorld(files::SeenFiles* seen) {
    const std::lock_guard<std::recursive_mutex> hold(WorldLock());
    g_worldLeftAlone = false;
    g_worldProblem.clear();
    const std::string worldPath = WorldFile();
    Sections world;
    const int read = ParseIni(worldPath, world, seen);
    bool backupRead = false;
    if (read == kIniUnreadable || read == kIniSenseless) {
        backupRead = ParseIni(worldPath + ".bak", world, seen) == kIniRead;
        if (!backupRead) world.clear();
    }
    g_found.worldPath = worldPath;
    g_found.world = read;
    g_found.backupRead = backupRead;
    const auto legacy = world.find(kLegacySection);
    g_legacySources = legacy == world.end() ? KeyValues() : legacy->second;
    ForgetOutsideStamps();
    for (const auto& entry : world) StampOutsideChange(entry.first);
    if (!g_worldLoaded) {
        g_worldLoaded = true;
        g_worldWorthBackup = read == kIniRead && !world.empty();
    }
    g_worldSections.clear();
    for (auto& [name, keys] : world) {
        WorldSection& section = g_worldSections.emplace_hint(g_worldSections.end(), name, WorldSection())->second;
        section.keys = std::move(keys);
        MakeRuns(name, section);
    }
    g_worldChanged = false;
    g_worldMustWrite = false;
}

// A world file that could not be read, or made no sense, is left alone or
// put aside; put aside, its backup (when read) is written at once.
void SettleWorld(const Found& found) {
    if (found.world != kIniUnreadable && found.world != kIniSenseless) return;
    const std::lock_guard<std::recursive_mutex> hold(WorldLock());
    const std::string& worldPath = found.worldPath;
    bool putAside = false;
    if (found.world == kIniUnreadable)
        LeaveAlone(g_worldLeftAlone, g_worldProblem, worldPath, "is there and could not be read");
    else if (PutAside(worldPath))
        putAside = true;
    else
        LeaveAlone(g_worldLeftAlone, g_worldProblem, worldPath, "makes no sense and could not be put aside");
    if (!putAside) {
        if (found.backupRead)
            log::Info("settings: the backup of %s is what is known for this session", worldPath.c_str());
        return;
    }
    log::Error("settings: %s made no sense; it was put aside as %s.damaged and %s", worldPath.c_str(),
               worldPath.c_str(),
               found.backupRead ? "its backup is what is known"
                                : "there is no backup to go by, so what was learned starts afresh");
    if (!found.backupRead) return;
    g_worldChanged = true;
    g_worldMustWrite = true;
    SaveWorld();
}

}  // namespace

void LoadAll(files::SeenFiles* ahead) {
    files::Flush(kLoadWaitMs);
    TakeWriteResults();
    // The world as known may hold what its file does not: a write failed (it
    // is due again), is still under way, or was not handed in yet. It then
    // stays as it is rather than being read back from the older file. The
    // first load since start, and a world file left alone, read the file.
    bool keepWorld = false;
    {
        const std::lock_guard<std::recursive_mutex> hold(WorldLock());
        keepWorld = g_worldLoaded && !g_worldLeftAlone &&
                    (g_worldChanged || g_worldMustWrite || g_worldDone.load() < g_worldHanded);
    }
    g_mainLeftAlone = false;
    g_mainProblem.clear();

    g_found = Found();
    const int main = ParseIni(g_mainPath, g_mainSections, ahead);
    g_found.mainPath = g_mainPath;
    g_found.main = main;

    if (!keepWorld) LoadWorld(ahead);

    g_asLoaded.clear();
    for (const std::string& name : StoreFiles()) {
        const auto section = g_mainSections.find(name);
        if (section == g_mainSections.end()) continue;
        KeyValues rows;
        for (auto it = section->second.begin(); it != section->second.end();) {
            if (IsRowKey(it->first)) {
                rows.insert(rows.end(), *it);
                it = section->second.erase(it);
            } else {
                ++it;
            }
        }
        if (!rows.empty()) g_asLoaded[name].keys = std::move(rows);
        if (section->second.empty()) g_mainSections.erase(section);
    }

    g_mainChanged = false;
    g_mainDiskText = BuildMainText();
    g_mainOnDisk = main == kIniRead;
    if (!ahead) SettleLoad();
}

void SettleLoad() {
    const Found found = std::exchange(g_found, Found());
    if (found.main == kIniUnreadable) {
        LeaveAlone(g_mainLeftAlone, g_mainProblem, found.mainPath, "is there and could not be read");
    } else if (found.main == kIniSenseless) {
        if (PutAside(found.mainPath))
            log::Error("settings: %s made no sense (it may have been cut short while it was written); it was put aside "
                       "as %s.damaged and the settings start afresh",
                       found.mainPath.c_str(), found.mainPath.c_str());
        else
            LeaveAlone(g_mainLeftAlone, g_mainProblem, found.mainPath, "makes no sense and could not be put aside");
    }
    SettleWorld(found);
}

std::string BuildMainText() {
    std::string text;
    const auto render = [&text](const Sections& sections) {
        for (const auto& [name, keys] : sections)
            if (!keys.empty()) WriteSection(text, name, keys);
    };
    if (g_asLoaded.empty()) {
        render(g_mainSections);
        return text;
    }
    Sections merged = g_mainSections;
    for (const auto& [name, section] : g_asLoaded) {
        KeyValues& keys = merged[name];
        for (const auto& entry : section.keys) keys.insert(entry);  // the main file's value wins
    }
    render(merged);
    return text;
}

namespace {

// The world save numbered `number`, on the writer: makes again the texts of
// the runs of the sections whose keys changed and writes the world file when
// a text changed or a write is due.
void WriteWorld(uint64_t number, const std::string& path) {
    SaveJob job;
    {
        const files::NotWriting making;
        const std::lock_guard<std::recursive_mutex> hold(WorldLock());
        // A world file that could not be read is never written over.
        if (g_worldLeftAlone) return;
        bool rewrite = g_worldMustWrite;
        for (auto& [name, section] : g_worldSections) {
            if (!section.changed && section.texts) continue;
            if (MakeRuns(name, section)) rewrite = true;
            section.changed = false;
        }
        g_worldChanged = false;
        if (!rewrite) {
            NoteWorldDone(number);
            return;
        }
        g_worldMustWrite = false;
        job.path = path;
        job.world = true;
        job.backup = !g_worldBackupTaken && g_worldWorthBackup;
        g_worldBackupTaken = true;
        job.seals = std::move(g_worldSeals);
        g_worldSeals.clear();
        for (const auto& [name, section] : g_worldSections)
            if (!section.keys.empty()) job.parts.push_back(section.texts);
    }
    if (Save(job)) {
        NoteWorldDone(number);
        return;
    }
    // Written again in full at the next world save.
    const std::lock_guard<std::recursive_mutex> hold(WorldLock());
    g_worldMustWrite = true;
}

}  // namespace

uint64_t SaveWorld() {
    const uint64_t number = ++g_worldHanded;
    files::Enqueue([number, path = WorldFile()] { WriteWorld(number, path); });
    SharedStateSeen();
    return number;
}

void SaveAll() {
    TakeWriteResults();
    if (g_worldLeftAlone) {
        if (!g_mainLeftAlone && g_mainChanged) WriteMainFile();
        return;
    }
    // The rows that moved to the world file are in this save's text.
    const uint64_t number = SaveWorld();
    for (auto& [name, section] : g_asLoaded)
        if (section.moved && section.movedIn == 0) section.movedIn = number;
    const uint64_t done = g_worldDone.load();
    SharedStateSeen();
    // The rows whose world write is safely on the disk leave the main file.
    bool dropped = false;
    for (auto it = g_asLoaded.begin(); it != g_asLoaded.end();) {
        if (it->second.moved && it->second.movedIn != 0 && it->second.movedIn <= done) {
            it = g_asLoaded.erase(it);
            dropped = true;
        } else {
            ++it;
        }
    }
    // The keys that the world file names as moved there are on the disk already.
    if (ApplyLegacySources()) {
        if (!g_mainLeftAlone) WriteMainFile();
        return;
    }
    if (g_mainLeftAlone || (!g_mainChanged && !dropped)) return;
    WriteMainFile();
}

namespace {

// Writes the text whole under path + ".tmp", on the disk, then moves it over
// the file; the partial file goes when that fails.
uint32_t WriteThrough(const std::string& path, const std::string& text) {
    const std::string temporary = path + ".tmp";
    uint32_t error = platform::WriteWhole(temporary, text, true);
    if (error == platform::kOk) error = platform::MoveReplace(temporary, path, true);
    if (error != platform::kOk) platform::Delete(temporary);
    return error;
}

// Copies the file to path + ".bak" as safely as the file itself is written,
// with the secrets sealed. A ".bak" is therefore complete or the one before it.
uint32_t KeepBackup(const std::string& path, const Seals& seals) {
    std::string old;
    const uint32_t error = platform::ReadWhole(path, old);
    if (error != platform::kOk) return error;
    ApplySeals(old, seals);
    return WriteThrough(path + ".bak", old);
}

// Writes again, sealed, each copy of the file that holds a secret in the
// clear, and drops what a copy cut short left under ".tmp". A copy that
// cannot be written again (or read) is deleted.
void SealCopies(const std::string& path, const Seals& seals) {
    for (const char* suffix : {".bak", ".damaged"}) {
        const std::string copy = path + suffix;
        platform::Delete(copy + ".tmp");
        std::string text;
        uint32_t error = platform::ReadWhole(copy, text);
        if (error == platform::kErrorFileNotFound) continue;
        if (error == platform::kOk && !ApplySeals(text, seals)) continue;
        if (error == platform::kOk && WriteThrough(copy, text) == platform::kOk) continue;
        error = platform::Delete(copy);
        if (error != platform::kOk && error != platform::kErrorFileNotFound)
            log::Error("settings: %s may hold a secret in the clear and could neither be written again nor deleted "
                       "(error %lu)",
                       copy.c_str(), static_cast<unsigned long>(error));
    }
}

}  // namespace

bool Save(SaveJob& job) {
    const FileKind kind = job.world ? kWorld : kMain;
    if (job.backup) {
        const uint32_t error = KeepBackup(job.path, job.seals);
        if (error != platform::kOk && error != platform::kErrorFileNotFound)
            log::Error("settings: no backup of %s could be made (error %lu); it is written all the same",
                       job.path.c_str(), static_cast<unsigned long>(error));
    }
    // Before the file holds a secret sealed, no copy of it holds it clear.
    if (!job.seals.empty()) SealCopies(job.path, job.seals);
    // The new text must be on the disk before it replaces the old file.
    if (!job.parts.empty()) {
        size_t size = job.text.size();
        for (const auto& list : job.parts)
            for (const auto& part : *list) size += part->size();
        job.text.reserve(size);
        for (const auto& list : job.parts)
            for (const auto& part : *list) job.text += *part;
        // The sections' lists are let go before the slow part, so that the
        // game's thread need not copy a list it changes at its next save.
        job.parts.clear();
    }
    const uint32_t error = WriteThrough(job.path, job.text);
    if (error != platform::kOk) {
        if (!g_failureLogged[kind])
            log::Error("settings: %s could not be written (error %lu); the file is left as it was and tried again at "
                       "the next save",
                       job.path.c_str(), static_cast<unsigned long>(error));
        g_failureLogged[kind] = true;
    } else {
        g_failureLogged[kind] = false;
    }
    if (error != platform::kOk && !job.world) {
        std::lock_guard<std::mutex> hold(g_writeLock);
        g_mainWriteFailed = true;
    }
    return error == platform::kOk;
}

}  // namespace settings

}  // namespace ashen
