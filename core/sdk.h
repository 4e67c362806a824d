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

// One thing a module still needs before it can run, filled by its Readiness.
// The host passes it on without reading it; the meaning is the module's.
struct Need {
    std::string what;
    std::string detail;
    int32_t value = 0;
};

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

// ---- switches and holders ----------------------------------------------------
// Calls that switch take the host lock; a caller whose module has faulted gets
// nothing done. A module keeps running while anybody holds it on.

// The module's state: 1 off or faulted, 2 idle, 3 busy, 5 blocked, 6 blocked
// while idle, or any other non-zero value its own StateNow answers.
int StateOf(const Module& module);
// What the module still needs before it can run.
std::vector<Need> NeedsOf(const Module& module);
// Whether an owner with exactly this id holds the module on.
bool HeldBy(const Module& module, const std::string& id);
// The module's holders in the order they took hold.
std::vector<Owner> HoldersOf(const Module& module);
bool Faulted(const Module& module);
// The user: {"user", "you"}.
Owner UserOwner();

// `owner` holds the module on, switching it on when it is off. True when the
// module has a switch and is on afterwards.
bool Hold(Module& module, const Owner& owner);
// Switches the module off, whoever else holds it.
void SwitchOff(Module& module, const Owner& owner);
// `owner` stops holding the module; it goes off when nobody else holds it.
void LetGo(Module& module, const Owner& owner);
// `owner`, and every owner under its id, lets go of every module.
void LetGoOfAll(const Owner& owner);
// Whatever `id` (or an owner under it) holds is held by `to` instead; nothing
// is switched.
void HandOver(const std::string& id, const Owner& to);
// Switches the named modules on for a run; with `othersOff` every other module
// that a run may switch goes off first. One text for each name that could not
// be served.
std::vector<std::string> SwitchOnForRun(const Owner& run, const std::vector<std::string>& names, bool othersOff);

// ---- pauses ------------------------------------------------------------------

// One pause in force, as handed out.
struct Pause {
    std::string name;
    std::string reason;
    std::string raisedBy;
    int code = 0;
    bool liftedByResume = false;
    unsigned number = 0;
};

// Raises the pause `name`; raising one in force only changes its reason, code
// and whether resuming lifts it. A null reason counts as "".
void RaisePause(const char* name, const char* reason, int code, bool liftedByResume);
void EndPause(const char* name);
// Lifts every pause that resuming lifts; answers how many are still in force.
int Resume();
bool Paused();
// Pauses raised since the start: also the number of the last one.
int PausesRaised();
// Whether a pause in force was raised after the one numbered `number`.
bool PausedSince(unsigned number);
bool PauseInForce(const char* name);
// The reason of the latest pause in force; "" when none. Valid until the
// pauses change.
const char* PauseReason();
// Whether exactly one pause is in force and it is `name`.
bool OnlyPause(const char* name);
std::vector<Pause> Pauses();

}  // namespace sdk

}  // namespace ashen
