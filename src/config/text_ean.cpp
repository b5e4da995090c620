#include "config/text_ean.h"

namespace ondrel {
namespace {

// Layout shared by the file form and the unit image: the two lengths, then two 256-byte text areas
// (a length byte and 255 characters in the file, bare characters in the unit image).
constexpr std::size_t kEanLengthAt = 0, kEatLengthAt = 2, kEanTextAt = 4, kEatTextAt = 260, kTextArea = 256;

void make_printable(std::string& s) {
    if (s.size() > TextEanBlock::kTextCapacity) s.resize(TextEanBlock::kTextCapacity);
    for (char& c : s) {
        auto u = static_cast<unsigned char>(c);
        if (u < 32 || u > 126) c = ' ';
    }
}

}  // namespace

void TextEanBlock::set_defaults() {
    ean_text.clear();
    eat_text.clear();
}

void TextEanBlock::validate() {
    make_printable(ean_text);
    make_printable(eat_text);
}

bool TextEanBlock::decode_file(ByteSpan data, std::int32_t version) {
    if (version != kSpec.version || data.size() < static_cast<std::size_t>(kSpec.length)) return false;
    // The stored lengths only repeat the length bytes of the texts.
    ean_text = get_text(data, kEanTextAt, kTextCapacity);
    eat_text = get_text(data, kEatTextAt, kTextCapacity);
    validate();
    return true;
}

Bytes TextEanBlock::encode_file() const {
    Bytes b(static_cast<std::size_t>(kSpec.length), 0);
    put_text(b, kEanTextAt, kTextCapacity, ean_text);
    put_text(b, kEatTextAt, kTextCapacity, eat_text);
    put_le16(b, kEanLengthAt, b[kEanTextAt]);
    put_le16(b, kEatLengthAt, b[kEatTextAt]);
    return b;
}

nlohmann::ordered_json TextEanBlock::to_json() const { return {{"ean_text", ean_text}, {"eat_text", eat_text}}; }

Bytes TextEanBlock::to_unit_image() const {
    TextEanBlock v = *this;
    v.validate();
    Bytes b(kUnitImageSize, 0);
    put_be16(b, kEanLengthAt, static_cast<std::uint16_t>(v.ean_text.size()));
    put_be16(b, kEatLengthAt, static_cast<std::uint16_t>(v.eat_text.size()));
    put_chars(b, kEanTextAt, kTextArea, v.ean_text);
    put_chars(b, kEatTextAt, kTextArea, v.eat_text);
    return b;
}

bool TextEanBlock::from_unit_image(ByteSpan image) {
    if (image.size() < kUnitImageSize) return false;
    ean_text = get_chars(image, kEanTextAt, kTextArea);
    eat_text = get_chars(image, kEatTextAt, kTextArea);
    validate();
    return true;
}

}  // namespace ondrel
