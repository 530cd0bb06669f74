// The encoding of a packet's body. Every value is one tag byte and its content, little-endian and unaligned:
//
//     i32 0x03, u32 0x0B, u64 0x0D, bool 0x09    the number
//     string 0x21, list of i32 0x23              a u32 count, then the bare elements
//     any other list 0x20                        a u32 count, then the elements, each with its tag
//     record 0x41 and up                         its fields in order: no names, no count, no end mark
#pragma once

#include <algorithm>
#include <bit>
#include <concepts>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

// Makes a struct a record: its class tag, then its members in wire order.
//
// Decode takes a whole body and returns one of IpcMessageCodec's results; after a failure the record is
// half filled and only good for discarding. Encode and ToString replace *out and return kOk.
#define IPC_RECORD(tag, ...)                                      \
    static constexpr uint8_t kClassTag = tag;                     \
    static constexpr std::string_view kFieldNames = #__VA_ARGS__; \
    auto fields() {                                               \
        return std::tie(__VA_ARGS__);                             \
    }                                                             \
    auto fields() const {                                         \
        return std::tie(__VA_ARGS__);                             \
    }                                                             \
    int32_t Decode(const std::string& bytes) {                    \
        return IpcMessageCodec::decodeBody(*this, bytes);         \
    }                                                             \
    int32_t Encode(std::string* out) const {                      \
        return IpcMessageCodec::encodeBody(*this, *out);          \
    }                                                             \
    int32_t ToString(std::string* out) const {                    \
        return IpcMessageCodec::dumpBody(*this, *out);            \
    }

template <typename T>
concept IpcRecord = requires {
    T::kClassTag;
};

template <IpcRecord Record>
bool operator==(const Record& a, const Record& b) {
    return a.fields() == b.fields();
}

namespace IpcMessageCodec {

inline constexpr int32_t kOk = 0;
inline constexpr int32_t kWrongTag = -1;
inline constexpr int32_t kTruncated = -2;  // A value, length or count reaches past the end of the bytes.
inline constexpr int32_t kBytesLeftOver = -3;

static_assert(std::endian::native == std::endian::little, "numbers are copied as they lie in memory");

// ---- The kinds of value and their tags

using Count = uint32_t;

template <typename T>
concept Sequence = requires {
    typename T::value_type;
};

template <typename T>
concept PackedSequence = Sequence<T> && std::integral<typename T::value_type>;

template <typename T>
constexpr uint8_t tagOf() {
    constexpr uint8_t kUnsignedBit = 0x08;
    constexpr uint8_t kSequenceBit = 0x20;
    if constexpr (IpcRecord<T>) {
        return T::kClassTag;
    } else if constexpr (PackedSequence<T>) {
        return kSequenceBit | tagOf<typename T::value_type>();
    } else if constexpr (Sequence<T>) {
        return kSequenceBit;
    } else {
        // On the wire a char is signed, whatever it is to the compiler.
        constexpr bool kUnsigned = std::is_unsigned_v<T> && !std::is_same_v<T, char>;
        return (sizeof(T) / 2 + 1) | (kUnsigned ? kUnsignedBit : 0);
    }
}

// The encoded size of a value whose strings and lists are all empty.
template <typename T>
constexpr size_t smallestSize() {
    if constexpr (IpcRecord<T>) {
        return []<typename... Fields>(std::tuple<Fields&...>*) {
            return (sizeof(uint8_t) + ... + smallestSize<Fields>());
        }(static_cast<decltype(std::declval<T&>().fields())*>(nullptr));
    } else {
        return sizeof(uint8_t) + (Sequence<T> ? sizeof(Count) : sizeof(T));
    }
}

// ---- Decoding. Each function takes what it reads off the front of `rest`.

template <std::integral Number>
bool takeNumber(Number& number, std::string_view& rest) {
    if (rest.size() < sizeof number) {
        return false;
    }
    if constexpr (std::is_same_v<Number, bool>) {
        number = rest.front() != 0;
    } else {
        std::memcpy(&number, rest.data(), sizeof number);
    }
    rest.remove_prefix(sizeof number);
    return true;
}

// Refuses a count that the remaining bytes could not fill, before anything is allocated for it.
// It divides, because the product can overflow.
inline bool takeCount(Count& count, size_t elementSize, std::string_view& rest) {
    return takeNumber(count, rest) && count <= rest.size() / elementSize;
}

template <typename T>
int32_t decode(T& value, std::string_view& rest);

template <std::integral Number>
int32_t decodeContent(Number& number, std::string_view& rest) {
    return takeNumber(number, rest) ? kOk : kTruncated;
}

template <PackedSequence List>
int32_t decodeContent(List& list, std::string_view& rest) {
    constexpr size_t kElementSize = sizeof(typename List::value_type);
    Count count = 0;
    if (!takeCount(count, kElementSize, rest)) {
        return kTruncated;
    }
    if constexpr (std::is_same_v<List, std::string>) {
        list.assign(rest.data(), count);
    } else {
        list.resize(count);
        rest.copy(reinterpret_cast<char*>(list.data()), count * kElementSize);
    }
    rest.remove_prefix(count * kElementSize);
    return kOk;
}

template <Sequence List>
int32_t decodeContent(List& list, std::string_view& rest) {
    Count count = 0;
    if (!takeCount(count, smallestSize<typename List::value_type>(), rest)) {
        return kTruncated;
    }
    list.resize(count);
    for (auto& element : list) {
        if (const int32_t result = decode(element, rest); result != kOk) {
            return result;
        }
    }
    return kOk;
}

template <IpcRecord Record>
int32_t decodeContent(Record& record, std::string_view& rest) {
    int32_t result = kOk;
    std::apply([&](auto&... field) { return (... && ((result = decode(field, rest)) == kOk)); }, record.fields());
    return result;
}

template <typename T>
int32_t decode(T& value, std::string_view& rest) {
    uint8_t tag = 0;
    if (!takeNumber(tag, rest)) {
        return kTruncated;
    }
    return tag == tagOf<T>() ? decodeContent(value, rest) : kWrongTag;
}

template <typename Record>
int32_t decodeBody(Record& record, std::string_view bytes) {
    const int32_t result = decode(record, bytes);
    return result == kOk && !bytes.empty() ? kBytesLeftOver : result;
}

// ---- Encoding. The output is measured first and then written in place: appending value by value costs
// more than all the rest of the encoding.

template <typename T>
size_t encodedSize(const T& value) {
    if constexpr (IpcRecord<T>) {
        return std::apply([](const auto&... field) { return (sizeof(uint8_t) + ... + encodedSize(field)); },
                          value.fields());
    } else if constexpr (PackedSequence<T>) {
        return smallestSize<T>() + value.size() * sizeof(typename T::value_type);
    } else if constexpr (Sequence<T>) {
        size_t size = smallestSize<T>();
        for (const auto& element : value) {
            size += encodedSize(element);
        }
        return size;
    } else {
        return smallestSize<T>();
    }
}

// Each function writes at `next` and moves it on; the room is there already.
inline void putBytes(const void* bytes, size_t size, char*& next) {
    next = std::copy_n(static_cast<const char*>(bytes), size, next);
}

template <std::integral Number>
void putNumber(Number number, char*& next) {
    putBytes(&number, sizeof number, next);
}

template <typename T>
void encode(const T& value, char*& next) {
    putNumber(tagOf<T>(), next);
    if constexpr (IpcRecord<T>) {
        std::apply([&](const auto&... field) { (..., encode(field, next)); }, value.fields());
    } else if constexpr (PackedSequence<T>) {
        putNumber(static_cast<Count>(value.size()), next);
        putBytes(value.data(), value.size() * sizeof(typename T::value_type), next);
    } else if constexpr (Sequence<T>) {
        putNumber(static_cast<Count>(value.size()), next);
        for (const auto& element : value) {
            encode(element, next);
        }
    } else {
        putNumber(value, next);
    }
}

template <typename Record>
int32_t encodeBody(const Record& record, std::string& out) {
    out.clear();
    out.resize(encodedSize(record));
    char* next = out.data();
    encode(record, next);
    return kOk;
}

// ---- The text dump, for diagnostics: {Text:"Go on?",ButtonValues:[1,2]}. Nothing in it is escaped.

// Takes the first name off a record's kFieldNames and appends it, with a colon and the comma before it.
void dumpFieldName(std::string_view& names, std::string& out);

template <typename T>
void dump(const T& value, std::string& out) {
    if constexpr (IpcRecord<T>) {
        std::string_view names = T::kFieldNames;
        out += '{';
        std::apply([&](const auto&... field) { (..., (dumpFieldName(names, out), dump(field, out))); }, value.fields());
        out += '}';
    } else if constexpr (std::is_same_v<T, std::string>) {
        out.append(1, '"').append(value).append(1, '"');
    } else if constexpr (Sequence<T>) {
        out += '[';
        for (const auto& element : value) {
            out += &element == value.data() ? "" : ",";
            dump(element, out);
        }
        out += ']';
    } else {
        out += std::to_string(value);
    }
}

template <typename Record>
int32_t dumpBody(const Record& record, std::string& out) {
    out.clear();
    dump(record, out);
    return kOk;
}

}  // namespace IpcMessageCodec
