#include "shell/desktop/thunar_actions.h"

#include <QString>
#include <QStringConverter>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <optional>
#include <regex>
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
    bool empty = false; // the list is one self-closing <actions/> ending at lastEnd
};

// Finds sorvane's action and the end of the action list in a uca.xml text.
Layout scan(const QString& text)
{
    // The reader's offsets are reliable after a tag's ">", so every span runs from the end of
    // one tag to the end of another.
    QXmlStreamReader xml(text);
    Layout layout;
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
            if (depth == 1 && text.mid(xml.characterOffset() - 2, 2) == QLatin1String("/>"))
                layout.empty = true;
            if (depth == 2 && xml.name() == QLatin1String("action")) {
                current = Span{lastContentEnd, 0};
                currentIsOurs = false;
            }
            inId = depth == 3 && xml.name() == QLatin1String("unique-id");
            lastContentEnd = xml.characterOffset();
        } else if (token == QXmlStreamReader::Characters) {
            if (inId && xml.text().trimmed() == QLatin1String(thunarActionId))
                currentIsOurs = true;
        } else if (token == QXmlStreamReader::EndElement) {
            if (depth == 1) {
                layout.lastEnd = lastContentEnd;
                layout.closed = true;
            }
            if (depth == 2 && current && xml.name() == QLatin1String("action")) {
                current->end = xml.characterOffset();
                if (currentIsOurs)
                    layout.ours = current;
            }
            inId = false;
            --depth;
            lastContentEnd = xml.characterOffset();
        }
    }
    if (xml.hasError() || !layout.closed)
        throw std::runtime_error("not well-formed: " + xml.errorString().toStdString());
    return layout;
}

QString actionElement(const std::string& command)
{
    QString element;
    QXmlStreamWriter xml(&element);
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

// A uca.xml file as text, with what it takes to write the edited text back as the same kind of
// bytes: its byte-order mark and the encoding its XML declaration names (UTF-8 by default).
struct Document {
    std::string bom;
    QStringConverter::Encoding encoding = QStringConverter::Utf8;
    std::string encodingName = "UTF-8";
    QString text;

    std::string encode(const QString& edited) const
    {
        QStringEncoder encoder(encoding);
        QByteArray bytes = encoder.encode(edited);
        // Latin-1 has no sign for a character it lacks: the encoder writes a question mark.
        if (encoder.hasError() || QStringDecoder(encoding).decode(bytes) != edited)
            throw std::runtime_error("in " + encodingName + ", which cannot hold sorvane's action");
        return bom + bytes.toStdString();
    }
};

Document decode(const std::string& bytes)
{
    Document document;
    std::string body = bytes;
    if (body.rfind("\xEF\xBB\xBF", 0) == 0) {
        document.bom = body.substr(0, 3);
        body.erase(0, 3);
    } else if (body.rfind("\xFF\xFE", 0) == 0 || body.rfind("\xFE\xFF", 0) == 0) {
        throw std::runtime_error("in UTF-16, which sorvane does not edit");
    }
    static const std::regex declaration(R"re(^<\?xml[^>]*\sencoding\s*=\s*["']([A-Za-z0-9._-]+)["'])re");
    std::smatch match;
    if (std::regex_search(body, match, declaration)) {
        document.encodingName = match[1].str();
        auto encoding = QStringConverter::encodingForName(document.encodingName.c_str());
        if (!encoding || *encoding == QStringConverter::System)
            throw std::runtime_error("in " + document.encodingName + ", an encoding sorvane does not edit");
        document.encoding = *encoding;
    }
    QStringDecoder decoder(document.encoding);
    document.text = decoder.decode(QByteArray::fromStdString(body));
    // Bytes that are not text in the declared encoding would come back different.
    if (decoder.hasError() || document.encode(document.text) != bytes)
        throw std::runtime_error("not valid " + document.encodingName + " text");
    return document;
}

// Checks the edited text before it may replace the file: it must be a well-formed action list
// that holds sorvane's action exactly when `withOurs`.
std::string checked(const Document& document, const QString& edited, bool withOurs)
{
    std::string bytes = document.encode(edited);
    Layout layout = scan(decode(bytes).text);
    if (layout.ours.has_value() != withOurs)
        throw std::runtime_error("not one that sorvane can edit safely");
    return bytes;
}

} // namespace

std::string withThunarAction(const std::string& existing, const std::string& command)
{
    QString action = actionElement(command);
    if (existing.empty()) {
        Document fresh;
        return checked(fresh,
                       QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<actions>") + action +
                           QStringLiteral("\n</actions>\n"),
                       true);
    }
    Document document = decode(existing);
    QString text = document.text;
    Layout layout = scan(text);
    if (layout.ours) {
        // Replaced where it was.
        text.replace(layout.ours->begin, layout.ours->end - layout.ours->begin, action);
    } else if (layout.empty) {
        // <actions/> becomes <actions>…</actions>.
        text.replace(layout.lastEnd - 2, 2, QStringLiteral(">") + action + QStringLiteral("\n</actions>"));
    } else {
        text.insert(layout.lastEnd, action);
    }
    return checked(document, text, true);
}

std::string withoutThunarAction(const std::string& existing)
{
    Document document = decode(existing);
    QString text = document.text;
    Layout layout = scan(text);
    if (!layout.ours)
        return existing;
    text.remove(layout.ours->begin, layout.ours->end - layout.ours->begin);
    return checked(document, text, false);
}

} // namespace sorvane
