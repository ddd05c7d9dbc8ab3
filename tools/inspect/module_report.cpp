// SPDX-License-Identifier: Apache-2.0
#include "tools/inspect/module_report.hpp"

#include <cstdio>

#include "core/os/library_itself.hpp"
#include "core/platform.hpp"
#include "core/refusal_reasons.hpp"
#include "tools/inspect/elf_self_calls.hpp"
#include "tools/inspect/json_writer.hpp"
#include "tools/inspect/loader_error.hpp"
#include "tools/inspect/module_bytes.hpp"
#include "tools/inspect/module_exports.hpp"

namespace zem::inspect {

namespace {

// Loads a module, looks up the entries in it, and works out which opens would accept it and why
// others refuse. InspectModule gathers everything, first from the loaded module and then, once
// that is closed, from the file's bytes; it fills a ModuleReport when the load succeeds and a
// LoadFailure when it does not. The text and JSON functions below it only format those two
// structures and load nothing themselves.
std::string Join(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
    return text;
}

// A reason of the library's own, written into a string.
template <typename Fn>
std::string Reason(Fn write) {
    FixedText<4096> text;
    write(text);
    return text.Text();
}

// Entries found under another name: each with the export that has it.
void WriteExportsFound(JsonWriter& json, const char* key, const std::vector<DecoratedExport>& found) {
    json.Key(key).BeginArray();
    for (const DecoratedExport& d : found) {
        json.BeginObject();
        json.Key("entry").String(d.entry);
        json.Key("export").String(d.exported);
        json.EndObject();
    }
    json.EndArray();
}

}  // namespace

// True means that the module loaded, not that an open accepts it; refusals are in report->opens.
// The report is appended to, so it is expected to come in empty, and on false only failure is
// filled.
bool InspectModule(const std::string& file, const OpenOperation* only, ModuleReport* report, LoadFailure* failure) {
    Platform& os = OsPlatform();
    ModuleHandle module = os.OpenModule(file.c_str());
    if (module == nullptr) {
        // Comes before any other work because on Windows it reads GetLastError, which the file
        // reading below may overwrite. It also stores the code that LoadFailureCause tests.
        failure->loader = LastLoaderError(file);
        ModuleMachine machine{};
        if (ReadModuleMachine(file.c_str(), &machine))
            failure->machine = Reason([&](TextBuffer& out) { AddMachineMismatch(out, machine); });
        // The text is tested rather than the result of ReadModuleMachine, so a cause is also
        // sought when the machine was read but nothing was written about it.
        if (failure->machine.empty()) failure->cause = LoadFailureCause(file);
        return false;
    }
    // Indexed like kEntries and by EntryId; the verdicts below reuse it after the module is
    // closed.
    bool found[kEntryCount] = {};
    report->file = file;
    char path[1024];
    os.ModulePath(module, path, sizeof(path));
    report->path = path;
    for (int i = 0; i < kEntryCount; ++i) {
        const EntryId id = static_cast<EntryId>(i);
        found[i] = os.FindEntry(module, kEntries[i].name) != nullptr;
        (found[i] ? report->exported : report->missing).push_back(kEntries[i].name);
        char decorated[64];
        // Only entries missing under their plain name are searched for in decorated form, so an
        // entry is never both exported and decorated in the report.
        if (!found[i] && FindDecoratedExport(os, module, id, decorated, sizeof(decorated)))
            report->decorated.push_back({kEntries[i].name, decorated});
    }
    // As the library's opens decide it.
    report->thisLibrary = IsZemlinkLibrary([&](const char* name) { return os.FindEntry(module, name); });
    // The last use of the handle: the entry lookups and the path query need the module loaded,
    // while the rest needs only found and the file.
    os.CloseModule(module);
    // The file's bytes, read once for its exports and its relocations.
    const std::string bytes = ModuleFileBytes(report->path.empty() ? file : report->path);
    const FileLinks links = ReadFileLinks(bytes);
    for (const std::string& name : report->missing) {
        const std::string cxx = CxxNameOf(links.exports, name.c_str());
        if (!cxx.empty()) report->cxxNamed.push_back({name, cxx});
    }

    for (const OpenOperation* open : kOpens) {
        // Compared by address, so only must point at an element of kOpens; a copy of one would
        // match nothing and leave opens empty.
        if (only != nullptr && open != only) continue;
        // required is the size of the whole set, whatever is found: an open that needs 10 entries
        // of which 2 were not found shows 10, with 2 names in missing. An entry that no reported
        // open requires can be in report->missing without refusing anything.
        OpenVerdict verdict{open, open->required.Size(), {}, report->thisLibrary};
        for (int i = 0; i < kEntryCount; ++i)
            if (open->required.Contains(static_cast<EntryId>(i)) && !found[i])
                verdict.missing.push_back(kEntries[i].name);
        report->opens.push_back(verdict);
    }

    if (report->thisLibrary) report->reasons.push_back(Reason([](TextBuffer& out) { AddThisLibrary(out); }));
    if (!report->decorated.empty()) {
        std::string list;
        for (const DecoratedExport& d : report->decorated)
            list += (list.empty() ? "" : ", ") + d.entry + " as " + d.exported;
        report->reasons.push_back(Reason([&](TextBuffer& out) { AddDecoratedExports(out, list.c_str()); }));
    }
    if (!report->cxxNamed.empty()) {
        std::string list;
        for (const DecoratedExport& d : report->cxxNamed)
            list += (list.empty() ? "" : ", ") + d.entry + " as " + d.exported;
        report->reasons.push_back(Reason([&](TextBuffer& out) { AddCxxExports(out, list.c_str()); }));
    }
    const SelfCalls self = FindSelfCalls(bytes);
    // Self-calls are left out for a file marked symbolic and for the library itself; interposed
    // then stays empty and the warning below is not given.
    if (!self.symbolic && !report->thisLibrary) report->interposed = self.entries;
    if (!report->interposed.empty()) {
        const std::string names = Join(report->interposed);
        report->warnings.push_back(Reason([&](TextBuffer& out) { AddInterposition(out, names.c_str()); }));
    }
    // This depends on the platform and not on the module, so where it holds, each module that
    // loads gets the warning, accepted or not.
    if (!os.BindsModulesToThemselves())
        report->warnings.push_back(Reason([](TextBuffer& out) { AddNotSelfBound(out); }));
    return true;
}

std::string ModuleText(const ModuleReport& report) {
    std::string text = "Module " + report.file + "\n";
    if (!report.path.empty() && report.path != report.file) text += "  loaded from " + report.path + "\n";
    text += "  exports " + std::to_string(report.exported.size()) + " of the " + std::to_string(kEntryCount) +
            " entries";
    text += report.missing.empty() ? "\n" : "; lacks " + Join(report.missing) + "\n";
    text += "\n";
    char line[160];
    snprintf(line, sizeof(line), "  %-17s %-9s %-6s %s\n", "open", "slot", "needs", "verdict");
    text += line;
    for (const OpenVerdict& v : report.opens) {
        // The library case is asked before the missing names: a file that has all the entries but
        // is the library would otherwise read "lacks" with nothing behind it.
        const std::string verdict = v.Accepted()      ? "accepted"
                                    : v.thisLibrary ? "refused, the file is the library itself"
                                                    : "refused, lacks " + Join(v.missing);
        // The number's 5 columns and two spaces equal the heading's 6 and one, which keeps the
        // verdicts under their heading. The verdict is appended outside the fixed line, since a
        // long list of missing names could exceed its 160 characters.
        snprintf(line, sizeof(line), "  %-17s %-9s %5d  ", v.open->name, SlotText(v.open->slot), v.required);
        text += line + verdict + "\n";
    }
    if (!report.reasons.empty() || !report.warnings.empty()) text += "\n";
    for (const std::string& reason : report.reasons) text += "  why: " + reason + "\n";
    for (const std::string& warning : report.warnings) text += "  warning: " + warning + "\n";
    text += "\nAn open checks a module only when it loads it; a refused module is unloaded\nagain and the open returns " +
            std::to_string(ERR_MODULE) + " (" + ResultName(ERR_MODULE) + ").\n";
    return text;
}

std::string ModuleJson(const ModuleReport& report) {
    JsonWriter json;
    json.BeginObject();
    json.Key("command").String("module");
    json.Key("file").String(report.file);
    json.Key("loaded").Bool(true);
    json.Key("path").String(report.path);
    json.Key("exported").StringArray(report.exported);
    json.Key("missing").StringArray(report.missing);
    json.Key("this_library").Bool(report.thisLibrary);
    WriteExportsFound(json, "decorated", report.decorated);
    WriteExportsFound(json, "cxx_named", report.cxxNamed);
    json.Key("interposed").StringArray(report.interposed);
    json.Key("opens").BeginArray();
    for (const OpenVerdict& v : report.opens) {
        json.BeginObject();
        json.Key("open").String(v.open->name);
        json.Key("slot").String(SlotText(v.open->slot));
        json.Key("kind_bits").String(Hex16(v.open->kindBits));
        json.Key("open_entry").String(EntryName(v.open->openEntry));
        json.Key("required").Number(v.required);
        json.Key("accepted").Bool(v.Accepted());
        json.Key("missing").StringArray(v.missing);
        json.EndObject();
    }
    json.EndArray();
    json.Key("reasons").StringArray(report.reasons);
    // Each warning is an object with a text key, while reasons are plain strings; a reader of the
    // JSON depends on that difference.
    json.Key("warnings").BeginArray();
    for (const std::string& warning : report.warnings) {
        json.BeginObject();
        json.Key("text").String(warning);
        json.EndObject();
    }
    json.EndArray();
    json.EndObject();
    return json.Text() + "\n";
}

// InspectModule sets at most one of machine and cause, so at most one sentence follows the
// loader's words. Both are fragments without a final full stop, worded to continue the sentence
// begun here.
std::string LoadFailureText(const std::string& file, const LoadFailure& failure) {
    std::string text = "zemlink-inspect: cannot load module " + file + ": " + failure.loader + "\n";
    if (!failure.machine.empty()) text += "The file is " + failure.machine + ".\n";
    if (!failure.cause.empty()) text += "The file is there, but " + failure.cause + ".\n";
    return text;
}

// Shares the command, file and loaded keys with ModuleJson, so a reader can test loaded first and
// then know which other keys to expect.
std::string LoadFailureJson(const std::string& file, const LoadFailure& failure) {
    JsonWriter json;
    json.BeginObject();
    json.Key("command").String("module");
    json.Key("file").String(file);
    json.Key("loaded").Bool(false);
    json.Key("loader_reason").String(failure.loader);
    json.Key("machine");
    // Null stands for nothing found, so the key is present in either case and a reader need not
    // treat an empty string as a special value.
    if (failure.machine.empty()) json.Null();
    else json.String(failure.machine);
    json.Key("cause");
    if (failure.cause.empty()) json.Null();
    else json.String(failure.cause);
    json.EndObject();
    return json.Text() + "\n";
}

}  // namespace zem::inspect
