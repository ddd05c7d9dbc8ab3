// SPDX-License-Identifier: Apache-2.0
#include "tools/inspect/list_child.hpp"

#include <cstdlib>

#include "tools/inspect/check_child.hpp"
#include "tools/inspect/check_events.hpp"
#include "tools/inspect/command_line.hpp"
#include "tools/inspect/module_child.hpp"

namespace zem::inspect {

namespace {

// The tags of a load's lines.
constexpr const char kFound[] = "found";      // path
constexpr const char kRefused[] = "refused";  // the loader's reason
constexpr const char kFaulted[] = "faulted";  // the initialisation's fault
constexpr const char kOpen[] = "open";        // name, "library" or "", the missing entries

// The hidden option that tells the Windows child which kind to load.
constexpr const char kChildSlot[] = "--child-slot";

const OpenOperation* OpenNamed(const std::string& name) {
    for (const OpenOperation* open : kOpens)
        if (name == open->name) return open;
    return nullptr;
}

// One kind's load, in a child: m has its name.
int LoadKind(const CommandLine& line, const ListedModule& m, Output& output) {
    std::vector<std::string> args = LineArguments(line);
    args.push_back(std::string(kChildSlot) + "=" + std::to_string(SlotIndex(m.slot)));
    return RunLoadInChild(
        line, args, m.name,
        [&](Output& out) {
            ListedModule here = m;
            LoadListedModule(&here);
            out.out += LoadLines(here);
            // As the module command's: a load that failed is looked at for
            // an exception of the module's initialisation.
            return here.loaded ? EXIT_REPORTED : EXIT_NO_FILE;
        },
        [](const std::string& fault, Output& out) {
            out.out += EventLine(kFaulted, {fault});
            return EXIT_REPORTED;
        },
        output);
}

}  // namespace

std::string LoadLines(const ListedModule& m) {
    std::string lines = !m.fault.empty() ? EventLine(kFaulted, {m.fault})
                        : m.loaded       ? EventLine(kFound, {m.path})
                                         : EventLine(kRefused, {m.reason});
    for (const OpenVerdict& v : m.opens) {
        std::vector<std::string> fields = {v.open->name, v.thisLibrary ? "library" : ""};
        fields.insert(fields.end(), v.missing.begin(), v.missing.end());
        lines += EventLine(kOpen, fields);
    }
    return lines;
}

bool ReadLoadLines(const std::string& lines, ListedModule* m) {
    bool read = false;
    m->opens.clear();
    size_t start = 0;
    for (size_t end; (end = lines.find('\n', start)) != std::string::npos; start = end + 1) {
        std::string tag;
        std::vector<std::string> f;
        if (!ParseEvent(lines.substr(start, end - start), &tag, &f) || f.empty()) continue;
        if (tag == kFound || tag == kRefused || tag == kFaulted) {
            read = true;
            m->loaded = tag == kFound;
            if (tag == kFound) m->path = f[0];
            else if (tag == kRefused) m->reason = f[0];
            else m->fault = f[0];
        } else if (tag == kOpen && f.size() >= 2) {
            const OpenOperation* open = OpenNamed(f[0]);
            if (open == nullptr || open->slot != m->slot) continue;
            m->opens.push_back({open, open->required.Size(), {f.begin() + 2, f.end()}, f[1] == "library"});
        }
    }
    // A fault leaves no verdicts: every open of the kind loads it.
    if (read && !m->loaded && m->opens.empty()) RefuseAllOpens(m);
    return read;
}

int RunList(const CommandLine& line, const std::vector<ListSetting>& settings, Output& output) {
    if (line.Has("--child")) {
        // The Windows child: the settings again, then the one kind's load.
        MadeSettings made;
        std::string problem;
        const int slot = atoi(line.Value(kChildSlot).c_str());
        if (!MakeListSettings(settings, &made, &problem) || slot < 0 || slot >= kSlotCount)
            return UsageError(line.command, problem.empty() ? "no kind to load" : problem, output);
        return LoadKind(line, KindToList(static_cast<ModuleSlot>(slot), made), output);
    }
    int code = EXIT_REPORTED;
    const auto load = [&](ListedModule* m) {
        Output child;
        LoadKind(line, *m, child);
        if (ReadLoadLines(child.out, m)) return;
        // No child could be started: the inspector's own failure, said
        // once on standard error.
        m->reason = "the inspector could not load it in a child process";
        RefuseAllOpens(m);
        if (output.err.find(child.err) == std::string::npos) output.err += child.err;
        code = EXIT_NO_FILE;
    };
    ListReport report;
    std::string problem;
    if (!InspectList(settings, load, &report, &problem)) return UsageError(line.command, problem, output);
    output.out += line.Has("--json") ? ListJson(report) : ListText(report);
    return code;
}

}  // namespace zem::inspect
