// Planned failures and call counts, shared by every stand-in function.
#include "internal.h"

#include <winstub.h>

#include <map>
#include <set>

namespace winstub {
namespace {
std::map<std::string, std::vector<int>> g_planned; // calls to come that fail
std::set<std::string> g_always;
std::map<std::string, int> g_calls;
} // namespace

void FailCall(const std::string &name, int nth) {
    g_planned[name].push_back(g_calls[name] + nth);
}

void FailAlways(const std::string &name) { g_always.insert(name); }

void ClearFaults() {
    g_planned.clear();
    g_always.clear();
}

int CountCall(const std::string &name) { return ++g_calls[name]; }

bool ShouldFail(const std::string &name) {
    int call = CountCall(name);
    if (g_always.count(name))
        return true;
    auto it = g_planned.find(name);
    if (it == g_planned.end())
        return false;
    for (auto p = it->second.begin(); p != it->second.end(); ++p) {
        if (*p == call) {
            it->second.erase(p);
            return true;
        }
    }
    return false;
}

int CallCount(const std::string &name) {
    auto it = g_calls.find(name);
    return it == g_calls.end() ? 0 : it->second;
}

void ResetFaults() {
    ClearFaults();
    g_calls.clear();
}

void Reset() {
    ResetFaults();
    ResetUser();
    ResetFiles();
    ResetDialogs();
}

} // namespace winstub
