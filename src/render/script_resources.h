#pragma once

// The page-side scripts of the rendered harvest, kept as files in src/render/js and built into
// the program as resources under ":/shibei/js/". Two kinds of file: a part defines functions and
// constants (regions.js, gather.js, ...); a main file is one function expression,
// "(function (...) { ... })", whose value is the script's. Read once, then kept for the process.
// Any thread.

#include <QString>

#include <initializer_list>

namespace shibei::render {

// The text of the script file name ("gather.js"). A name that the build did not bundle ends the
// process: a page script that is missing is a broken build, never a page's fault.
QString scriptResource(const char* name);

// A script for runJavaScript or a user script: the parts in order, then main called with
// arguments (JavaScript text, "" for none), all in a scope of their own, so that nothing they
// define is left in the world they run in. Its value is main's.
QString scriptCall(std::initializer_list<const char*> parts, const char* main,
                   const QString& arguments = {});

} // namespace shibei::render
