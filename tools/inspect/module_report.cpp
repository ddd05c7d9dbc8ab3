#include "tools/inspect/module_report.hpp"

#include <cstdio>

#include "core/platform.hpp"
#include "tools/inspect/json_writer.hpp"
#include "tools/inspect/loader_error.hpp"

namespace zem::inspect {

namespace {

std::string Join(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
    return text;
}

}  // namespace

bool InspectModule(const std::string& file, ModuleReport* report, std::string* reason) {
    Platform& os = OsPlatform();
    ModuleHandle module = os.OpenModule(file.c_str());
    if (module == nullptr) {
        *reason = LastLoaderError();
        return false;
    }
    bool found[kEntryCount] = {};
    report->file = file;
    for (int i = 0; i < kEntryCount; ++i) {
        found[i] = os.FindEntry(module, kEntries[i].name) != nullptr;
        (found[i] ? report->exported : report->missing).push_back(kEntries[i].name);
    }
    os.CloseModule(module);

    for (const OpenOperation* open : kOpens) {
        OpenVerdict verdict{open, open->required.Size(), {}};
        for (int i = 0; i < kEntryCount; ++i)
            if (open->required.Contains(static_cast<EntryId>(i)) && !found[i])
                verdict.missing.push_back(kEntries[i].name);
        report->opens.push_back(verdict);
    }
    return true;
}

std::string ModuleText(const ModuleReport& report) {
    std::string text = "Module " + report.file + "\n";
    text += "  exports " + std::to_string(report.exported.size()) + " of the " + std::to_string(kEntryCount) +
            " entries";
    text += report.missing.empty() ? "\n" : "; lacks " + Join(report.missing) + "\n";
    text += "\n";
    char line[160];
    snprintf(line, sizeof(line), "  %-17s %-9s %-6s %s\n", "open", "slot", "needs", "verdict");
    text += line;
    for (const OpenVerdict& v : report.opens) {
        const std::string verdict = v.Accepted() ? "accepted" : "refused, lacks " + Join(v.missing);
        snprintf(line, sizeof(line), "  %-17s %-9s %5d  ", v.open->name, SlotName(v.open->slot), v.required);
        text += line + verdict + "\n";
    }
    text +=
        "\nAn open checks a module only when it loads it; a refused module is unloaded\n"
        "again and the open returns 41 (ERR_MODULE).\n";
    return text;
}

std::string ModuleJson(const ModuleReport& report) {
    JsonWriter json;
    json.BeginObject();
    json.Key("command").String("module");
    json.Key("file").String(report.file);
    json.Key("exported").StringArray(report.exported);
    json.Key("missing").StringArray(report.missing);
    json.Key("opens").BeginArray();
    for (const OpenVerdict& v : report.opens) {
        json.BeginObject();
        json.Key("open").String(v.open->name);
        json.Key("slot").String(SlotName(v.open->slot));
        json.Key("kind_bits").String(Hex16(v.open->kindBits));
        json.Key("open_entry").String(EntryName(v.open->openEntry));
        json.Key("required").Number(v.required);
        json.Key("accepted").Bool(v.Accepted());
        json.Key("missing").StringArray(v.missing);
        json.EndObject();
    }
    json.EndArray();
    json.EndObject();
    return json.Text() + "\n";
}

}  // namespace zem::inspect
