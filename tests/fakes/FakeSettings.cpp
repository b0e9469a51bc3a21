/*
 * Keeps one process-wide Store behind a mutex. The FakeSettings_ functions let a test set its
 * values, flags, program folder and ports, and the Settings_ functions answer the code under test
 * from that same Store. Every function takes the lock before it touches the Store, so calls from
 * any thread and in any order see one consistent state. The Store outlives each test, so
 * FakeSettings_reset has to run between tests to put every field back to its default.
 */
#include "FakeSettings.h"

#include <map>
#include <mutex>

#include "platform/Settings.h"

namespace {
// The defaults are the ones FakeSettings_reset restores. lastProbe -1 means no port search has
// happened yet, and writes holds every "Name=text" asked for, including the writes that failed.
struct Store {
    std::mutex lock;
    std::map<std::string, std::string> values;
    bool exists = true;
    std::string problem;
    bool failWrites = false;
    std::string programFolder;
    std::vector<std::string> ports;
    bool portsSucceed = true;
    int lastProbe = -1;
    std::vector<std::string> writes;
};

// A function-local static, so the Store is built on first use whatever order other static objects
// start in.
Store& store()
{
    static Store s;
    return s;
}

using Guard = std::lock_guard<std::mutex>;
} // namespace

void FakeSettings_reset()
{
    Store& s = store();
    Guard guard(s.lock);
    s.values.clear();
    s.exists = true;
    s.problem.clear();
    s.failWrites = false;
    s.programFolder.clear();
    s.ports.clear();
    s.portsSucceed = true;
    s.lastProbe = -1;
    s.writes.clear();
}

void FakeSettings_set(const std::string& name, const std::string& value)
{
    Guard guard(store().lock);
    store().values[name] = value;
}

void FakeSettings_remove(const std::string& name)
{
    Guard guard(store().lock);
    store().values.erase(name);
}

std::optional<std::string> FakeSettings_get(const std::string& name)
{
    Guard guard(store().lock);
    const auto found = store().values.find(name);
    if (found == store().values.end())
        return std::nullopt;
    return found->second;
}

void FakeSettings_setExists(bool exists)
{
    Guard guard(store().lock);
    store().exists = exists;
}

void FakeSettings_setProblem(const std::string& problem)
{
    Guard guard(store().lock);
    store().problem = problem;
}

// Tells a problem only while the store is missing and a text was set; in every other case it
// returns 0 and leaves text untouched.
int Settings_describeProblem(Chars* text)
{
    Guard guard(store().lock);
    if (store().exists || store().problem.empty())
        return 0;
    return Chars_set(text, store().problem.c_str());
}

void FakeSettings_failWrites(bool fail)
{
    Guard guard(store().lock);
    store().failWrites = fail;
}

void FakeSettings_setProgramFolder(const std::string& folder)
{
    Guard guard(store().lock);
    store().programFolder = folder;
}

void FakeSettings_setSerialPorts(const std::vector<std::string>& ports, bool succeed)
{
    Guard guard(store().lock);
    store().ports = ports;
    store().portsSucceed = succeed;
}

int FakeSettings_lastProbe()
{
    Guard guard(store().lock);
    return store().lastProbe;
}

std::vector<std::string> FakeSettings_writes()
{
    Guard guard(store().lock);
    return store().writes;
}

int Settings_exists()
{
    Guard guard(store().lock);
    return store().exists ? 1 : 0;
}

int Settings_read(const char* name, Chars* value)
{
    Guard guard(store().lock);
    const Store& s = store();
    const auto found = s.values.find(name);
    if (!s.exists || found == s.values.end())
        return 0;
    return Chars_set(value, found->second.c_str());
}

// The request is recorded before the checks, so FakeSettings_writes also lists failed writes. A
// failing write returns 0 and leaves values as they were.
int Settings_write(const char* name, const char* text)
{
    Guard guard(store().lock);
    Store& s = store();
    s.writes.push_back(std::string(name) + "=" + text);
    if (!s.exists || s.failWrites)
        return 0;
    s.values[name] = text;
    return 1;
}

int Settings_getProgramFolder(Chars* folder)
{
    Guard guard(store().lock);
    if (store().programFolder.empty())
        return 0;
    return Chars_set(folder, store().programFolder.c_str());
}

// The probe is recorded even when listing fails. Each port is added with type 'c'. A failed add
// returns 0 at once and keeps the ports added so far; portsSucceed decides the result only after
// every port was added.
int Settings_findSerialPorts(FileList* ports, int probe)
{
    Guard guard(store().lock);
    Store& s = store();
    s.lastProbe = probe;
    for (const std::string& port : s.ports) {
        if (!FileList_addFile(ports, port.c_str(), 'c'))
            return 0;
    }
    return s.portsSucceed ? 1 : 0;
}
