/*
 * Builds each script text by handing scriptCall a list of supporting script files, a main file
 * and, for some, an argument text.
 */
#include "gather_script.h"

#include "script_resources.h"

namespace shibei::render {

QString gatherScript(const QString& answers) {
    return scriptCall({"regions.js", "item_id_rule.js", "item_id.js", "item_card.js", "gather.js",
                       "item_data.js", "verification.js"},
                      "gather_page.js", answers);
}

QString frameAgentScript() {
    // Scripts that take no argument are built once, on the first call, and the same text is
    // returned after that.
    static const QString script =
        scriptCall({"regions.js", "item_id_rule.js", "item_id.js", "item_card.js", "gather.js"},
                   "frame_agent.js");
    return script;
}

QString dataAnswersScript(const AnswerBounds& bounds) {
    // With the default bounds the argument text is "200, 2097152, 16777216".
    return scriptCall({}, "data_answers.js",
                      QStringLiteral("%1, %2, %3")
                          .arg(bounds.answers)
                          .arg(bounds.answerChars)
                          .arg(bounds.pageChars));
}

QString dataAnswersReadScript() {
    static const QString script = scriptCall({}, "data_answers_read.js");
    return script;
}

QString askFramesScript() {
    static const QString script = scriptCall({"tell_frames.js"}, "ask_frames.js");
    return script;
}

QString scrollStepScript() {
    static const QString script = scriptCall({"tell_frames.js"}, "scroll_step.js");
    return script;
}

QString scrollBackScript(int top) {
    // top is written into the call as a decimal number; scrollHomeScript passes 0.
    return scriptCall({"tell_frames.js"}, "scroll_back.js", QString::number(top));
}

QString scrollHomeScript() {
    return scrollBackScript(0);
}

} // namespace shibei::render
