/*
 * Turns MethodCall and MethodResult into byte buffers and back, on top of StandardCodec's
 * streaming write and read. A call is two values back to back: the name, then the arguments. A
 * result is an envelope byte followed by one or three values, or no bytes at all for not
 * implemented. Both decoders must consume the whole buffer, and they throw CodecError on leftover
 * bytes, a wrong value kind or an unknown envelope byte.
 */
#include "channel/method_codec.h"

namespace sorvane::channel {

Bytes MethodCodec::encodeCall(const MethodCall& call)
{
    Bytes out;
    StandardCodec::write(out, Value(call.method));
    StandardCodec::write(out, call.arguments);
    return out;
}

MethodCall MethodCodec::decodeCall(std::span<const std::uint8_t> bytes)
{
    std::size_t pos = 0;
    Value name = StandardCodec::read(bytes, pos);
    if (!name.isText())
        throw CodecError("method name is not text");
    Value args = StandardCodec::read(bytes, pos);
    // A call holds exactly two values, so any bytes after the arguments are rejected.
    if (pos != bytes.size())
        throw CodecError("trailing bytes after the method call");
    return {name.asText(), std::move(args)};
}

Bytes MethodCodec::encodeResult(const MethodResult& result)
{
    Bytes out;
    // Not implemented is encoded as zero bytes, the same empty buffer a messenger sends when no
    // handler exists.
    if (result.isNotImplemented())
        return out;
    if (result.isSuccess()) {
        out.push_back(0);
        StandardCodec::write(out, result.value());
    } else {
        const auto& e = result.error();
        out.push_back(1);
        StandardCodec::write(out, Value(e.code));
        StandardCodec::write(out, Value(e.message));
        StandardCodec::write(out, e.details);
    }
    return out;
}

MethodResult MethodCodec::decodeResult(std::span<const std::uint8_t> bytes)
{
    if (bytes.empty())
        return MethodResult::notImplemented();
    // Reading starts at index 1, after the envelope byte.
    std::size_t pos = 1;
    MethodResult result;
    if (bytes[0] == 0) {
        result = MethodResult::success(StandardCodec::read(bytes, pos));
    } else if (bytes[0] == 1) {
        Value code = StandardCodec::read(bytes, pos);
        Value message = StandardCodec::read(bytes, pos);
        Value details = StandardCodec::read(bytes, pos);
        // The code must be text, but the message may be text or null. For example, envelope 1 with
        // code "x", then null, then null, decodes as error "x" with an empty message and null
        // details.
        if (!code.isText() || !(message.isText() || message.isNull()))
            throw CodecError("malformed error envelope");
        result =
            MethodResult::error(code.asText(), message.isText() ? message.asText() : std::string(), std::move(details));
    } else {
        throw CodecError("unknown reply envelope");
    }
    if (pos != bytes.size())
        throw CodecError("trailing bytes after the reply");
    return result;
}

} // namespace sorvane::channel
