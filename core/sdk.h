// What a module sees of the system: the base class of every module and the
// calls the host offers to modules.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ashen {

class Config;

namespace settings {
class Schema;
}

namespace net {
struct Message;
}

namespace sdk {

struct Need;

// Who holds a module switched on: an id ("user", "direct", a module's name,
// or one of those followed by "/" and more) and a name for log lines.
struct Owner {
    std::string id;
    std::string name;
};

}  // namespace sdk

// The base of every module. The host calls every operation through its fault
// guard; a base default is an ordinary call. Operations that answer text
// answer a C string owned by the module, which the host copies at once.
//
// The order of the virtual operations is fixed: the fault guard and the
// overlay rely on it.
class Module {
public:
    virtual ~Module() = default;

    virtual const char* Title() = 0;
    // The module's settings section and its key in lookups.
    virtual const char* Name() = 0;
    // Comma-separated names the module was known by before.
    virtual const char* FormerNames() { return ""; }
    virtual int Kind() { return 0; }
    // The menu group.
    virtual const char* Group() { return "Other"; }
    // Order within the menu group.
    virtual int MenuOrder() { return 100; }
    // Whether the module has an entry of its own in the menu's sidebar.
    virtual bool Listed() { return true; }
    // Name of the module whose menu page shows this one.
    virtual const char* PageName() { return Name(); }
    // The page to open when a page is asked for by a name that finds this module.
    virtual const char* PageFor(const char* asked) {
        (void)asked;
        return PageName();
    }
    // The module's name in log lines.
    virtual const char* LogName() { return Title(); }
    virtual const char* Description() { return ""; }
    // One line of status.
    virtual const char* StatusText() { return ""; }
    virtual int StateNow() { return 0; }
    // Adds what the module still needs before it can run.
    virtual void Readiness(std::vector<sdk::Need>& needs) { (void)needs; }
    virtual bool HasSwitch() { return false; }
    virtual bool IsOn() { return false; }
    virtual void Switch(bool on) { (void)on; }
    // Declares the module's settings; the host loads and saves them.
    virtual void Declare(settings::Schema& schema) { (void)schema; }
    // After the declared values were read from the module's section.
    virtual void OnLoad(Config& section) { (void)section; }
    // After the declared values were written into the section; the module may
    // add keys of its own.
    virtual void OnSave(Config& section) { (void)section; }
    // Key of the host order: lower runs first.
    virtual int RunOrder() { return 1000; }
    virtual void OnTick() {}
    virtual void OnMessage(const net::Message& message) { (void)message; }
    virtual void OnFlush(const unsigned char* data, unsigned int size) {
        (void)data;
        (void)size;
    }
    virtual void OnShutdown() {}
    // Draws the module's page inside the menu.
    virtual void OnMenu() {}
    // Draws the module's own windows, every frame.
    virtual void OnDraw() {}
};

namespace sdk {

// An owner that stands for `module`: its name (and "/" suffix), shown as
// `display`, else as its title.
Owner OwnerFor(const Module* module, const char* display, const char* suffix);

}  // namespace sdk

}  // namespace ashen
