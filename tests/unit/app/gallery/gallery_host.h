/*
 * Answers the host's "thumbnail" calls for gallery tests. The constructor registers one handler on
 * the scripted host, and that handler hands valid page indexes to pagePng. pagePng paints a mock
 * text page at the requested scale and returns it encoded as PNG bytes.
 */
#pragma once

#include "scripted_host.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>

namespace sorvane::test {

// The scripted host of the gallery: it also draws page thumbnails (a page of text with its number)
// at the pixel ratio asked for, and fails page 7 as a damaged page would.
class GalleryHost : public ScriptedHost {
public:
    explicit GalleryHost(channel::BinaryMessenger& messenger) : ScriptedHost(messenger)
    {
        respond("thumbnail", [](const channel::MethodCall& call, const channel::MethodReply& reply) {
            const auto& index = call.arguments["index"];
            const auto& scaleValue = call.arguments["scale"];
            // A scale that is absent or not a double falls back to 1.0, so callers that omit it
            // get a 147 by 190 page.
            const double scale = scaleValue.isDouble() ? scaleValue.asDouble() : 1.0;
            // Index 6 is the page labelled 7, because the label is index + 1. A missing or
            // non-integer index fails the same way.
            if (!index.isInt() || index.asInt() == 6) {
                reply.error("preview", "The page could not be drawn.");
                return;
            }
            reply.success(pagePng(static_cast<int>(index.asInt()), scale));
        });
    }

    static channel::Bytes pagePng(int index, double scale)
    {
        // The pixel size grows with scale while drawing stays in the 147 by 190 frame through
        // p.scale. For example, scale 2.0 gives a 294 by 380 image.
        QImage page(QSize(147, 190) * scale, QImage::Format_RGB32);
        page.fill(Qt::white);
        QPainter p(&page);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(scale, scale);
        p.fillRect(QRectF(14, 16, 70, 7), QColor(0x28, 0x5B, 0x91));
        for (int line = 0; line < 14; ++line) {
            double width = line % 5 == 4 ? 60 : 119;
            p.fillRect(QRectF(14, 34 + line * 9.5, width, 3.2), QColor(0xC4, 0xC8, 0xCF));
        }
        QFont font;
        font.setPixelSize(12);
        p.setFont(font);
        p.setPen(QColor(0x58, 0x60, 0x6D));
        p.drawText(QRectF(0, 168, 147, 16), Qt::AlignCenter, QString::number(index + 1));
        p.end();
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        page.save(&buffer, "PNG");
        // The encoded PNG ends up in the QByteArray through the buffer, and these are the bytes
        // the reply carries.
        return channel::Bytes(bytes.begin(), bytes.end());
    }
};

} // namespace sorvane::test
