/*
 * Builds each of four page scripts on its first call and keeps the text for the process; the three
 * read and pass scripts run each_frame.js before their main file.
 */
#include "settle_script.h"

#include "script_resources.h"

namespace shibei::render {

QString settleAgentScript() {
    static const QString script = scriptCall({}, "settle_agent.js");
    return script;
}

QString settleReadScript() {
    static const QString script = scriptCall({"each_frame.js"}, "settle_read.js");
    return script;
}

QString passMarkScript() {
    static const QString script = scriptCall({"each_frame.js"}, "pass_mark.js");
    return script;
}

QString passChangeScript() {
    static const QString script = scriptCall({"each_frame.js"}, "pass_change.js");
    return script;
}

} // namespace shibei::render
