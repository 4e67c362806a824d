// Loading the settings store from the main settings file and the world file,
// and saving it back safely: each text goes to the file writer, is written to
// a ".tmp" file, reaches the disk and is moved over the file. The world
// file's first write since start keeps the old file as ".bak"; a file that
// makes no sense is put aside as ".damaged"; a file that cannot be read is
// never written over.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/files/seen.h"

namespace ashen::settings {

// A job for the file writer. The file's text is `text` followed by the
// texts of the parts in order: the world file comes as its sections' lists
// of texts, joined by the writer rather than on the game's thread.
struct SaveJob {
    std::string path;
    std::string text;
    std::vector<std::shared_ptr<const std::vector<std::shared_ptr<const std::string>>>> parts;
    bool world = false;   // the world file
    bool backup = false;  // copy the old file to ".bak" first
    // Secrets sealed since the file's last write: each clear text and its
    // sealed form. Before the new text lands, the file's copies are made to
    // hold the sealed forms in place of the clear texts (an empty form drops
    // the lines that hold the clear text).
    std::vector<std::pair<std::string, std::string>> seals;
};

extern std::string g_mainPath;
extern std::string g_mainDiskText;
extern bool g_mainOnDisk;
extern bool g_mainLeftAlone;
extern std::string g_mainProblem;
extern std::string g_worldProblem;
// The world file's flags below are shared with the writer's world saves:
// they change under WorldLock(), and the writer reads them under it. The
// game's thread alone changes g_worldLeftAlone and g_worldLoaded.
extern bool g_worldLeftAlone;
extern bool g_worldMustWrite;
extern bool g_worldLoaded;
extern bool g_worldWorthBackup;
extern bool g_worldBackupTaken;

void SetMainFile(const std::string& path);
// The main file's folder followed by "Tarnwick.world.ini".
std::string WorldFile();
// Reads the main file and the world file into the store; a file that makes
// no sense is put aside, with its log line. With `ahead`, a load made ahead
// of its use on a thread of its own: the files are added there as it read
// them, and it leaves the disk as it is: the put-aside, its log lines and the
// world file's write from its backup wait for SettleLoad.
void LoadAll(files::SeenFiles* ahead = nullptr);
// Puts aside what the last load ahead found making no sense, as LoadAll does
// at once; nothing when it found nothing, or was settled already.
void SettleLoad();
void SaveAll();
// Hands the writer a world save, numbered from 1 up: it makes again the text
// of the world sections' runs whose keys changed, and writes the world file
// when a text changed (or a write is due). The number.
uint64_t SaveWorld();
std::string BuildMainText();
std::string ProblemText();
// Makes the next LoadAll count as the first since start for the world file.
void ForgetWorldLoad();
// A secret that a file held in the clear is sealed: the next save writes the
// world file, and before it lands the world file's copies (".bak",
// ".damaged") hold `sealed` wherever they held `clear`. The main file's keys
// that hold it hold `sealed` from now on, and its copies likewise before its
// next write lands. An empty `sealed` drops the keys and the copies' lines
// that hold `clear`. It may be called while a learned store reads its rows.
void SealInCopies(const std::string& clear, const std::string& sealed);

// The body of a save job, run by the file writer; it joins the parts into
// the text and lets them go before it writes. True when the file was written.
bool Save(SaveJob& job);
// Moves the file to path + ".damaged"; true when that worked.
bool PutAside(const std::string& path);
void LeaveAlone(bool& flag, std::string& problem, const std::string& path, const char* what);

namespace detail {
// For tests: called on the game's thread right after each time it took the
// results of the save jobs, handed a world save in or read which is done.
void SetSharedStateHook(std::function<void()> hook);
}  // namespace detail

}  // namespace ashen::settings
