// Planned failures and call counts, shared by every stand-in function.
#include "internal.h"

#include <winstub.h>

#include <map>
#include <set>

namespace winstub {
namespace {
std::set<std::pair<std::string, int>> g_planned; // calls to come that fail
std::map<std::string, int> g_calls;
} // namespace

void FailCall(const std::string &name, int nth) {
    g_planned.insert({name, g_calls[name] + nth});
}

int CountCall(const std::string &name) { return ++g_calls[name]; }

bool ShouldFail(const std::string &name) {
    return g_planned.erase({name, CountCall(name)}) > 0;
}

int CallCount(const std::string &name) {
    auto it = g_calls.find(name);
    return it == g_calls.end() ? 0 : it->second;
}

void Reset() {
    g_planned.clear();
    g_calls.clear();
    ResetUser();
    ResetFiles();
    ResetDialogs();
}

} // namespace winstub
