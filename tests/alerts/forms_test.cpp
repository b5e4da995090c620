// The panels' forms hold a widget for every component their operations use, under the same name, so
// the binder that places them can bind each one.
#include <QDir>
#include <QFile>
#include <QSet>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

#include "alerts/ops/encoder_ops.h"
#include "alerts/ops/terminal_ops.h"

namespace ondrel {
namespace {

QSet<QString> widget_names_in_forms() {
    QSet<QString> names;
    const QDir dir(QString(ONDREL_SOURCE_DIR) + "/src/alerts/ui");
    for (const QString& file : dir.entryList({"*.ui"})) {
        QFile f(dir.filePath(file));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << file.toStdString();
        QXmlStreamReader xml(&f);
        while (!xml.atEnd()) {
            if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("widget"))
                names.insert(xml.attributes().value("name").toString());
        }
        EXPECT_FALSE(xml.hasError()) << file.toStdString() << ": " << xml.errorString().toStdString();
    }
    return names;
}

TEST(AlertForms, EveryComponentHasItsWidget) {
    const QSet<QString> widgets = widget_names_in_forms();
    // Components that live in other windows' forms: the Utilities page itself and the busy dialog's box.
    const QSet<QString> elsewhere = {"pnlUtils", "cbTerm"};
    for (const QStringList* names : {&encoder_components(), &terminal_components()})
        for (const QString& name : *names) {
            if (!elsewhere.contains(name)) {
                EXPECT_TRUE(widgets.contains(name)) << name.toStdString();
            }
        }
}

}  // namespace
}  // namespace ondrel
