#include "channel/method_codec.h"
#include "channel/standard_codec.h"
#include "support/named_rows.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

namespace sorvane::channel {
namespace {

Bytes bytesOf(std::initializer_list<int> list)
{
    Bytes out;
    for (int b : list)
        out.push_back(static_cast<std::uint8_t>(b));
    return out;
}

template <typename T>
void append(Bytes& out, T v)
{
    std::uint8_t buf[sizeof(T)];
    std::memcpy(buf, &v, sizeof(T));
    out.insert(out.end(), buf, buf + sizeof(T));
}

Bytes concat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

template <typename T>
Bytes le(T v)
{
    Bytes out;
    append(out, v);
    return out;
}

Bytes textBytes(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

struct CodecRow {
    const char* name;
    Value value;
    Bytes encoded;

    friend void PrintTo(const CodecRow& row, std::ostream* out) { *out << row.name; }
};

std::vector<CodecRow> codecRows()
{
    std::string s253(253, 'a'), s254(254, 'b'), s65535(65535, 'c'), s65536(65536, 'd');
    return {
        {"null", Value(), bytesOf({0})},
        {"true", Value(true), bytesOf({1})},
        {"false", Value(false), bytesOf({2})},
        {"int32_small", Value(7), concat({bytesOf({3}), le<std::int32_t>(7)})},
        {"int32_min", Value(std::int64_t{std::numeric_limits<std::int32_t>::min()}),
         concat({bytesOf({3}), le<std::int32_t>(std::numeric_limits<std::int32_t>::min())})},
        {"int32_max", Value(std::int64_t{std::numeric_limits<std::int32_t>::max()}),
         concat({bytesOf({3}), le<std::int32_t>(std::numeric_limits<std::int32_t>::max())})},
        {"int64_above_int32", Value(std::int64_t{1} << 31),
         concat({bytesOf({4}), le<std::int64_t>(std::int64_t{1} << 31)})},
        {"int64_negative", Value(std::int64_t{-5000000000}), concat({bytesOf({4}), le<std::int64_t>(-5000000000)})},
        {"double_at_start", Value(1.5), concat({bytesOf({6, 0, 0, 0, 0, 0, 0, 0}), le(1.5)})},
        {"text_ascii", Value("ready"), concat({bytesOf({7, 5}), textBytes("ready")})},
        {"text_non_ascii", Value("Relatório ✓"), concat({bytesOf({7, 14}), textBytes("Relatório ✓")})},
        {"text_empty", Value(""), bytesOf({7, 0})},
        {"size_253", Value(s253), concat({bytesOf({7, 253}), textBytes(s253)})},
        {"size_254", Value(s254), concat({bytesOf({7, 254}), le<std::uint16_t>(254), textBytes(s254)})},
        {"size_65535", Value(s65535), concat({bytesOf({7, 254}), le<std::uint16_t>(65535), textBytes(s65535)})},
        {"size_65536", Value(s65536), concat({bytesOf({7, 255}), le<std::uint32_t>(65536), textBytes(s65536)})},
        {"bytes", Value(Bytes{1, 2, 255}), bytesOf({8, 3, 1, 2, 255})},
        {"bytes_empty", Value(Bytes{}), bytesOf({8, 0})},
        {"list_empty", Value(List{}), bytesOf({12, 0})},
        {"map_empty", Value(Map{}), bytesOf({13, 0})},
        // A double after an odd offset is padded to the next multiple of 8 from the message start.
        {"double_after_odd_offset", Value(List{Value(true), Value(2.0)}),
         concat({bytesOf({12, 2, 1, 6, 0, 0, 0, 0}), le(2.0)})},
        {"double_needing_no_padding", Value(List{Value(List{}), Value(List{}), Value(List{}), Value(0.25)}),
         concat({bytesOf({12, 4, 12, 0, 12, 0, 12, 0, 6}), bytesOf({0, 0, 0, 0, 0, 0, 0}), le(0.25)})},
        {"nested", Value(Map{{"a", List{Value(1), Value(Map{{"b", Value()}})}}}),
         concat({bytesOf({13, 1, 7, 1, 'a', 12, 2, 3}), le<std::int32_t>(1), bytesOf({13, 1, 7, 1, 'b', 0})})},
    };
}

class CodecTable : public testing::TestWithParam<CodecRow> {};

TEST_P(CodecTable, EncodesAndDecodes)
{
    const auto& row = GetParam();
    EXPECT_EQ(StandardCodec::encode(row.value), row.encoded);
    EXPECT_EQ(StandardCodec::decode(row.encoded), row.value) << debugString(row.value);
}

INSTANTIATE_TEST_SUITE_P(Values, CodecTable, testing::ValuesIn(codecRows()), test::RowName());

TEST(Codec, Int32OnTheWireReadsBackAsInt64)
{
    Value v = StandardCodec::decode(concat({bytesOf({3}), le<std::int32_t>(-1)}));
    ASSERT_TRUE(v.isInt());
    EXPECT_EQ(v.asInt(), -1);
}

struct MalformedRow {
    const char* name;
    Bytes bytes;

    friend void PrintTo(const MalformedRow& row, std::ostream* out) { *out << row.name; }
};

std::vector<MalformedRow> malformedRows()
{
    Bytes deep;
    for (int i = 0; i < 1000; ++i) {
        deep.push_back(12);
        deep.push_back(1);
    }
    deep.push_back(0);
    return {
        {"empty", {}},
        {"unknown_type", bytesOf({99})},
        {"typed_list_not_supported", bytesOf({9, 0})},
        {"truncated_int32", bytesOf({3, 1, 2})},
        {"truncated_int64", bytesOf({4, 1, 2, 3, 4})},
        {"truncated_double_padding", bytesOf({6, 0, 0})},
        {"text_longer_than_message", bytesOf({7, 10, 'a'})},
        {"oversized_length", concat({bytesOf({7, 255}), le<std::uint32_t>(0xffffffff)})},
        {"oversized_list_count", concat({bytesOf({12, 255}), le<std::uint32_t>(0xfffffff0)})},
        {"oversized_map_count", concat({bytesOf({13, 255}), le<std::uint32_t>(0x7fffffff)})},
        {"truncated_size_prefix", bytesOf({7, 254, 1})},
        {"non_text_map_key", concat({bytesOf({13, 1, 3}), le<std::int32_t>(1), bytesOf({0})})},
        {"map_missing_value", bytesOf({13, 1, 7, 1, 'k'})},
        {"list_missing_item", bytesOf({12, 2, 0})},
        {"trailing_bytes", bytesOf({0, 0})},
        {"nested_too_deep", deep},
    };
}

class MalformedTable : public testing::TestWithParam<MalformedRow> {};

TEST_P(MalformedTable, IsRejectedWithCodecError)
{
    EXPECT_THROW(StandardCodec::decode(GetParam().bytes), CodecError);
}

INSTANTIATE_TEST_SUITE_P(Inputs, MalformedTable, testing::ValuesIn(malformedRows()), test::RowName());

TEST(MethodCodec, CallRoundTrip)
{
    MethodCall call{"startJob", Map{{"id", "j1"}, {"inputs", List{"/a.pdf"}}}};
    Bytes bytes = MethodCodec::encodeCall(call);
    MethodCall back = MethodCodec::decodeCall(bytes);
    EXPECT_EQ(back.method, "startJob");
    EXPECT_EQ(back.arguments, call.arguments);
}

TEST(MethodCodec, CallWithNonTextNameIsMalformed)
{
    EXPECT_THROW(MethodCodec::decodeCall(bytesOf({0, 0})), CodecError);
}

TEST(MethodCodec, ReplyEnvelopes)
{
    EXPECT_EQ(MethodCodec::encodeResult(MethodResult::success(Value())), bytesOf({0, 0}));
    EXPECT_EQ(MethodCodec::encodeResult(MethodResult::notImplemented()), Bytes{});
    Bytes error = MethodCodec::encodeResult(MethodResult::error("busy", "Finish or cancel the current job first."));
    EXPECT_EQ(error[0], 1);
    MethodResult back = MethodCodec::decodeResult(error);
    ASSERT_TRUE(back.isError());
    EXPECT_EQ(back.error().code, "busy");
    EXPECT_EQ(back.error().message, "Finish or cancel the current job first.");
    EXPECT_TRUE(back.error().details.isNull());
    EXPECT_TRUE(MethodCodec::decodeResult(Bytes{}).isNotImplemented());

    // A double inside a success reply is aligned from the start of the envelope.
    Bytes withDouble = MethodCodec::encodeResult(MethodResult::success(Value(0.5)));
    EXPECT_EQ(withDouble, concat({bytesOf({0, 6, 0, 0, 0, 0, 0, 0}), le(0.5)}));
    EXPECT_EQ(MethodCodec::decodeResult(withDouble).value(), Value(0.5));
}

TEST(MethodCodec, MalformedReplies)
{
    EXPECT_THROW(MethodCodec::decodeResult(bytesOf({2})), CodecError);
    EXPECT_THROW(MethodCodec::decodeResult(bytesOf({0})), CodecError);
    EXPECT_THROW(MethodCodec::decodeResult(bytesOf({1, 0, 0, 0})), CodecError);
    EXPECT_THROW(MethodCodec::decodeResult(bytesOf({0, 0, 0})), CodecError);
}

TEST(ValueArgs, AbsentOrOtherKindReadsAsAbsent)
{
    Value args = Map{{"hasFiles", "yes"}, {"key", 5}, {"stage", "home"}};
    EXPECT_FALSE(boolArg(args, "hasFiles"));
    EXPECT_FALSE(textArg(args, "key"));
    EXPECT_EQ(textArg(args, "stage"), "home");
    EXPECT_FALSE(textArg(Value(List{}), "stage"));
    EXPECT_FALSE(intArg(Value(), "index"));
}

} // namespace
} // namespace sorvane::channel
