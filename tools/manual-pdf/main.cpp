// manual-pdf: turns a user manual written in Markdown into an A4 PDF with its fonts embedded.
//
//   manual-pdf --input FILE.md --output FILE.pdf --title TEXT --font-file PATH...
//              --font FAMILY... [--mono FAMILY]
//
// Only the font files given are used, never the fonts the system would substitute, so that
// every machine builds the same manual and a missing font fails the build instead of
// leaving missing glyphs. The first --font is the text's; later ones serve the characters it
// lacks (Chinese). --mono is the family of code spans.

#include <QByteArray>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QStringList>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextFrame>
#include <QTextTable>
#include <cstdio>
#include <cstdlib>

#include "FontCmap.h"

namespace {

void Usage() {
    std::fprintf(stderr,
                 "usage: manual-pdf --input FILE.md --output FILE.pdf --title TEXT\n"
                 "                  --font-file PATH... --font FAMILY... [--mono FAMILY]\n");
}

int Fail(const QString& message) {
    std::fprintf(stderr, "manual-pdf: %s\n", qPrintable(message));
    return 1;
}

// Code spans come out of the Markdown reader in the system's fixed font; they take the
// manual's own.
void SetCodeFont(QTextDocument& document, const QStringList& families) {
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            QTextFragment fragment = it.fragment();
            if (!fragment.isValid() || !fragment.charFormat().fontFixedPitch()) {
                continue;
            }
            QTextCursor cursor(&document);
            cursor.setPosition(fragment.position());
            cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
            QTextCharFormat format;
            format.setFontFamilies(families);
            cursor.mergeCharFormat(format);
        }
    }
}

// Tables of the Markdown reader have cells without room around their text.
void SetTableFormat(QTextDocument& document) {
    for (QTextFrame* frame : document.rootFrame()->childFrames()) {
        if (auto* table = qobject_cast<QTextTable*>(frame)) {
            QTextTableFormat format = table->format();
            format.setCellPadding(4);
            format.setCellSpacing(0);
            format.setBorderCollapse(true);
            format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
            table->setFormat(format);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    // No screen is needed to lay out and print a document.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // A font configuration without any folder: the font database holds only the files
    // loaded below.
    QTemporaryDir fontConfig;
    if (!fontConfig.isValid()) {
        return Fail("cannot make a temporary folder");
    }
    {
        QFile config(fontConfig.filePath("fonts.conf"));
        if (!config.open(QIODevice::WriteOnly)) {
            return Fail("cannot write " + config.fileName());
        }
        config.write(
            "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n"
            "<fontconfig><cachedir>" +
            fontConfig.path().toUtf8() + "</cachedir></fontconfig>\n");
    }
    qputenv("FONTCONFIG_FILE", fontConfig.filePath("fonts.conf").toUtf8());
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        qputenv("XDG_RUNTIME_DIR", fontConfig.path().toUtf8());  // private, as Qt wants it
    }
    QGuiApplication app(argc, argv);

    QString input, output, title;
    QStringList fontFiles, families, mono;
    const QStringList arguments = app.arguments();
    for (int i = 1; i < arguments.size(); ++i) {
        const QString& option = arguments[i];
        if (i + 1 >= arguments.size()) {
            Usage();
            return 2;
        }
        const QString value = arguments[++i];
        if (option == "--input") {
            input = value;
        } else if (option == "--output") {
            output = value;
        } else if (option == "--title") {
            title = value;
        } else if (option == "--font-file") {
            fontFiles << value;
        } else if (option == "--font") {
            families << value;
        } else if (option == "--mono") {
            mono << value;
        } else {
            Usage();
            return 2;
        }
    }
    if (input.isEmpty() || output.isEmpty() || fontFiles.isEmpty() || families.isEmpty()) {
        Usage();
        return 2;
    }

    for (const QString& path : fontFiles) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            return Fail(QString("cannot read the font %1: %2 (scripts/setup-deps installs it)")
                            .arg(path, file.errorString()));
        }
        QByteArray font = file.readAll();
        if (DropRadicalMappings(font) < 0 || QFontDatabase::addApplicationFontFromData(font) < 0) {
            return Fail(QString("%1 is not a font that can be used").arg(path));
        }
    }
    const QStringList loaded = QFontDatabase::families();
    for (const QString& family : families + mono) {
        if (!loaded.contains(family)) {
            return Fail(QString("no font file given holds the family \"%1\"").arg(family));
        }
    }

    QFile file(input);
    if (!file.open(QIODevice::ReadOnly)) {
        return Fail(QString("cannot read %1: %2").arg(input, file.errorString()));
    }
    const QString markdown = QString::fromUtf8(file.readAll());
    if (markdown.trimmed().isEmpty()) {
        return Fail(QString("%1 is empty").arg(input));
    }

    // Written beside the target and renamed over it, so a failed run leaves no half manual.
    const QString temporary = output + ".tmp";
    {
        QPdfWriter writer(temporary);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                         QMarginsF(20, 18, 20, 18), QPageLayout::Millimeter));
        writer.setResolution(300);
        writer.setTitle(title);
        writer.setCreator("Tamok manual-pdf");

        QTextDocument document;
        QFont font;
        font.setFamilies(families);
        font.setPointSizeF(10.5);
        document.setDefaultFont(font);
        document.setMarkdown(markdown);
        SetCodeFont(document, (mono.isEmpty() ? families : mono + families));
        SetTableFormat(document);
        document.print(&writer);
    }
    QFile written(temporary);
    if (written.size() == 0) {
        written.remove();
        return Fail(QString("could not write %1").arg(output));
    }
    QFile::remove(output);
    if (!written.rename(output)) {
        return Fail(
            QString("cannot rename %1 to %2: %3").arg(temporary, output, written.errorString()));
    }
    return 0;
}
