// SPDX-License-Identifier: Apache-2.0
#include "links/config_reasons.hpp"

#include <cstring>

namespace zem {

// Appends only the reason, as a clause without a full stop. LogConfigDevice has by then written
// the device, the entry and the result code, and may add a file hint behind it.
void AddConfigRefusal(TextBuffer& out, const ConfigTrace& t, int device) {
    // A trace may carry no key. The empty string keeps strcmp and %s below from getting a null
    // pointer.
    const char* key = t.key != nullptr ? t.key : "";
    switch (t.reason) {
        case ConfigReason::Ok: return;
        case ConfigReason::KeyMissing:
            // The replaced case has to come first: it is a Device entry too, and the next branch
            // would blame a missing adapter entry for it.
            if (t.entry == ConfigEntry::Device && t.replaced)
                out.Add("the device parameters hold \"DI\", and the replacement, key \"ZEMParams\" of [%s], is "
                        "missing",
                        t.section);
            else if (t.entry == ConfigEntry::Device)
                out.Add("no adapter entry (key \"ZEMParams\" of [ZEMInformation%d] is missing), and the device "
                        "entry [%s] lacks key \"%s\"",
                        device, t.section, key);
            else
                out.Add("key \"%s\" of [%s] is missing", key, t.section);
            return;
        case ConfigReason::NoKindInDescription:
            // These words repeat kKindWords as plain text, so a change to that list has to be made
            // here and in the next case as well.
            out.Add("the device description \"%s\" holds none of the kind words COM, ISA, PC_CARD, TCP/IP, USB",
                    t.text);
            return;
        case ConfigReason::NoKindWord:
            out.Add("the parameter string \"%s\" holds no kind word: COM, ISA, PC_CARD or TCP/IP (USB also counts "
                    "in a device description)",
                    t.text);
            return;
        // "COM0" is such a string: 0 is not above 9, yet none of the words in kPortWords occurs in
        // it.
        case ConfigReason::NoPortName:
            out.Add("the parameter string \"%s\" names no port: the number behind \"COM\" is 9 or less and none "
                    "of COM1 to COM9 occurs",
                    t.text);
            return;
        case ConfigReason::KeywordMissing:
            // Keys are compared by content. The last branch takes every key other than "0x" and
            // "IP=", so a new keyword would be reported as "PORT=" until it gets a branch.
            if (strcmp(key, "0x") == 0) out.Add("a PC card entry needs \"0x\" and the card's hexadecimal value");
            else if (strcmp(key, "IP=") == 0) out.Add("a TCP/IP entry needs \"IP=\" and the dotted address");
            else out.Add("a TCP/IP entry needs \"PORT=\" in the same string as \"IP=\"");
            return;
        case ConfigReason::ScanMismatch: {
            const char* format = strcmp(key, "0x") == 0    ? "a hexadecimal number, one separator, a decimal number"
                                 : strcmp(key, "IP=") == 0 ? "a dotted address such as 10.0.0.2"
                                                           : "a decimal number";
            // The configuration's text goes in as an argument, so a percent sign in it is printed
            // and not read as a conversion.
            out.Add("the text behind \"%s\", \"%s\", is not %s", key, t.text, format);
            return;
        }
    }
}

}  // namespace zem
