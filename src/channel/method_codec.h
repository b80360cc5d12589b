#pragma once

#include "channel/standard_codec.h"

#include <string>
#include <variant>

namespace sorvane::channel {

struct MethodCall {
    std::string method;
    Value arguments;
};

struct ErrorReply {
    std::string code;
    std::string message;
    Value details;
    friend bool operator==(const ErrorReply&, const ErrorReply&) = default;
};

struct NotImplemented {
    friend bool operator==(const NotImplemented&, const NotImplemented&) = default;
};

// One reply to a method call: a success value, an error, or the not-implemented marker.
struct MethodResult {
    std::variant<Value, ErrorReply, NotImplemented> outcome;

    static MethodResult success(Value v) { return {std::move(v)}; }
    static MethodResult error(std::string code, std::string message, Value details = {})
    {
        return {ErrorReply{std::move(code), std::move(message), std::move(details)}};
    }
    static MethodResult notImplemented() { return {NotImplemented{}}; }

    bool isSuccess() const { return outcome.index() == 0; }
    bool isError() const { return outcome.index() == 1; }
    bool isNotImplemented() const { return outcome.index() == 2; }
    const Value& value() const { return std::get<0>(outcome); }
    const ErrorReply& error() const { return std::get<1>(outcome); }
};

// The standard method codec: a call is the method name (text) then the argument; a reply envelope
// is 0 + value, 1 + code + message + details, or empty for not implemented.
class MethodCodec {
public:
    static Bytes encodeCall(const MethodCall& call);
    static MethodCall decodeCall(std::span<const std::uint8_t> bytes);
    static Bytes encodeResult(const MethodResult& result);
    static MethodResult decodeResult(std::span<const std::uint8_t> bytes);
};

} // namespace sorvane::channel
