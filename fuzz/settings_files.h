// What the fuzz targets of the settings files share: a folder of the
// process's own, and the settings as a new load of the library finds them.
#pragma once

#include <string>

#include "core/log/log.h"
#include "core/platform/platform.h"
#include "core/settings/config.h"
#include "core/settings/save.h"

namespace fuzz {

// The temporary folder's `name`-<process id>, made once, ending in a
// separator. The log goes there too.
inline const std::string& Folder(const char* name) {
    static const std::string folder = [name] {
        std::string path = ashen::platform::TempFolder() + name + "-" + std::to_string(ashen::platform::ProcessId());
        ashen::platform::MakeFolder(path);
        path += path.find('\\') != std::string::npos ? "\\" : "/";
        ashen::log::detail::Reset(path);
        return path;
    }();
    return folder;
}

// Empties the store, forgets the world file's first load and reads both
// files with `mainPath` as the main file.
inline void StartSettings(const std::string& mainPath) {
    namespace settings = ashen::settings;
    settings::g_mainSections.clear();
    settings::g_worldSections.clear();
    settings::g_asLoaded.clear();
    settings::g_mainChanged = false;
    settings::g_worldChanged = false;
    settings::g_worldMustWrite = false;
    settings::SetMainFile(mainPath);
    settings::ForgetWorldLoad();
    settings::LoadAll();
}

// Empties the log's lines in memory at the end of an input (however it
// ends): each input then frees what it made, and libFuzzer keeps checking
// every input for leaks instead of turning the check off as the lines pile
// up from input to input.
class ForgetLogAtEnd {
public:
    explicit ForgetLogAtEnd(const std::string& folder) : m_folder(folder) {}
    ~ForgetLogAtEnd() { ashen::log::detail::Reset(m_folder); }
    ForgetLogAtEnd(const ForgetLogAtEnd&) = delete;
    ForgetLogAtEnd& operator=(const ForgetLogAtEnd&) = delete;

private:
    const std::string& m_folder;
};

}  // namespace fuzz
