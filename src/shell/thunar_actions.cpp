/*
 * Edits a Thunar custom-actions file (uca.xml) as text, so everything outside sorvane's own
 * <action> keeps its exact bytes. scan() walks the document with QXmlStreamReader. It records the
 * character offsets of sorvane's action, found by its unique-id, and of the end of the last child
 * of <actions>. withThunarAction() then replaces that span or inserts after the last child.
 * withoutThunarAction() cuts the span out.
 */
#include "shell/thunar_actions.h"

#include <QString>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <optional>
#include <stdexcept>

namespace sorvane {

namespace {

struct Span {
    qsizetype begin = 0;
    qsizetype end = 0;
};

struct Layout {
    std::optional<Span> ours; // sorvane's <action> element, with the whitespace before it
    qsizetype lastEnd = 0;    // the end of the list's last element (or of its start tag)
    bool closed = false;
};

// Finds sorvane's action and the end of the action list in a uca.xml text.
Layout scan(const QString& text)
{
    // The reader's offsets are reliable after a tag's ">", so every span runs from the end of
    // one tag to the end of another.
    QXmlStreamReader xml(text);
    Layout layout;
    // Depth 1 is <actions>, 2 its children and 3 their fields; names are matched only at those
    // levels.
    int depth = 0;
    qsizetype lastContentEnd = 0;
    std::optional<Span> current;
    bool inId = false;
    bool currentIsOurs = false;
    while (!xml.atEnd()) {
        auto token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            if (depth == 1 && xml.name() != QLatin1String("actions"))
                throw std::runtime_error("not a list of actions");
            if (depth == 2 && xml.name() == QLatin1String("action")) {
                // The span starts where the previous tag ended, so the whitespace before this
                // action belongs to it. That whitespace goes with the action on replace or remove.
                current = Span{lastContentEnd, 0};
                currentIsOurs = false;
            }
            inId = depth == 3 && xml.name() == QLatin1String("unique-id");
            lastContentEnd = xml.characterOffset();
        } else if (token == QXmlStreamReader::Characters) {
            // Whitespace around the id text is ignored when comparing.
            if (inId && xml.text().trimmed() == QLatin1String(thunarActionId))
                currentIsOurs = true;
        } else if (token == QXmlStreamReader::EndElement) {
            if (depth == 1) {
                layout.lastEnd = lastContentEnd;
                layout.closed = true;
            }
            if (depth == 2 && current && xml.name() == QLatin1String("action")) {
                current->end = xml.characterOffset();
                // When several actions carry the id, the last one found is the one kept, so only
                // that one is replaced or removed.
                if (currentIsOurs)
                    layout.ours = current;
            }
            inId = false;
            --depth;
            lastContentEnd = xml.characterOffset();
        }
    }
    // Both a reader error and a root element that never closed throw std::runtime_error.
    if (xml.hasError() || !layout.closed)
        throw std::runtime_error("not well-formed: " + xml.errorString().toStdString());
    return layout;
}

QString actionElement(const std::string& command)
{
    QString element;
    QXmlStreamWriter xml(&element);
    // Auto-formatting indents the fields. The newline added on return puts the element on its own
    // line after the preceding tag.
    xml.setAutoFormatting(true);
    xml.writeStartElement(QStringLiteral("action"));
    xml.writeTextElement(QStringLiteral("icon"), QStringLiteral("sorvane"));
    xml.writeTextElement(QStringLiteral("name"), QStringLiteral("Open with sorvane"));
    xml.writeTextElement(QStringLiteral("submenu"), QString());
    xml.writeTextElement(QStringLiteral("unique-id"), QLatin1String(thunarActionId));
    xml.writeTextElement(QStringLiteral("command"), QString::fromStdString(command));
    xml.writeTextElement(QStringLiteral("description"), QStringLiteral("Convert the selected files"));
    xml.writeTextElement(QStringLiteral("range"), QStringLiteral("*"));
    xml.writeTextElement(QStringLiteral("patterns"), QStringLiteral("*"));
    for (const char* kind : {"audio-files", "image-files", "other-files", "text-files", "video-files"})
        xml.writeEmptyElement(QLatin1String(kind));
    xml.writeEndElement();
    return QLatin1Char('\n') + element.trimmed();
}

} // namespace

std::string withThunarAction(const std::string& existing, const std::string& command)
{
    QString action = actionElement(command);
    // With no existing text, a whole document is written with the action as its only child.
    if (existing.empty())
        return (QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<actions>") + action +
                QStringLiteral("\n</actions>\n"))
            .toStdString();
    QString text = QString::fromStdString(existing);
    Layout layout = scan(text);
    if (layout.ours) {
        // Replaced where it was.
        text.replace(layout.ours->begin, layout.ours->end - layout.ours->begin, action);
        return text.toStdString();
    }
    // Inserting at the end of the last child leaves the whitespace before </actions> after the new
    // element.
    text.insert(layout.lastEnd, action);
    return text.toStdString();
}

std::string withoutThunarAction(const std::string& existing)
{
    QString text = QString::fromStdString(existing);
    Layout layout = scan(text);
    // Text with no sorvane action is returned unchanged; malformed text still throws from scan().
    if (!layout.ours)
        return existing;
    text.remove(layout.ours->begin, layout.ours->end - layout.ours->begin);
    return text.toStdString();
}

} // namespace sorvane
