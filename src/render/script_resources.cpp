#include "script_resources.h"

#include <QFile>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QtGlobal>

#include "engine/item_id.h"

namespace shibei::render {

namespace {

// Parts that the program writes rather than the build bundles: data that the engine owns and the
// page side reads.
QString writtenPart(const QByteArray& name) {
    if (name == "item_id_rule.js") {
        return QStringLiteral("var ItemIdRule = ") +
               QString::fromStdString(engine::itemIdRuleJson()) + QStringLiteral(";");
    }
    return {};
}

} // namespace

QString scriptResource(const char* name) {
    // Both the window and the offscreen module ask from their GUI thread; the lock keeps a
    // second caller safe all the same.
    static QMutex lock;
    static QHash<QByteArray, QString> read;
    QMutexLocker locked(&lock);
    const QByteArray key(name);
    auto known = read.constFind(key);
    if (known != read.constEnd()) {
        return *known;
    }
    if (const QString written = writtenPart(key); !written.isEmpty()) {
        return *read.insert(key, written);
    }
    QFile file(QStringLiteral(":/shibei/js/") + QString::fromLatin1(key));
    if (!file.open(QIODevice::ReadOnly)) {
        qFatal("page script %s is not built into the program", name);
    }
    return *read.insert(key, QString::fromUtf8(file.readAll()));
}

QString scriptCall(std::initializer_list<const char*> parts, const char* main,
                   const QString& arguments) {
    QString script = QStringLiteral("(function () {\n");
    for (const char* part : parts) {
        script += scriptResource(part) + QLatin1Char('\n');
    }
    // On a line of its own: a main file that ends in a comment or a semicolon stays one call.
    script += QStringLiteral("return (\n") + scriptResource(main).trimmed();
    while (script.endsWith(QLatin1Char(';'))) {
        script.chop(1);
    }
    return script + QStringLiteral("\n)(") + arguments + QStringLiteral(");\n})()\n");
}

} // namespace shibei::render
