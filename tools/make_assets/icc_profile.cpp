#include "icc_profile.h"

#include <cmath>
#include <cstring>
#include <string>

namespace assets {
namespace {

class Bytes {
public:
    void u8(std::uint8_t b) { data.push_back(b); }
    void u16(std::uint16_t v) {
        u8(std::uint8_t(v >> 8));
        u8(std::uint8_t(v));
    }
    void u32(std::uint32_t v) {
        u16(std::uint16_t(v >> 16));
        u16(std::uint16_t(v));
    }
    void sig(const char (&s)[5]) {
        for (int i = 0; i < 4; ++i) u8(std::uint8_t(s[i]));
    }
    // s15Fixed16Number, rounded to nearest.
    void s15f16(double v) { u32(std::uint32_t(std::int32_t(std::lround(v * 65536.0)))); }
    void zeros(std::size_t n) { data.insert(data.end(), n, 0); }
    void pad4() {
        while (data.size() % 4) u8(0);
    }
    void put_u32(std::size_t at, std::uint32_t v) {
        data[at] = std::uint8_t(v >> 24);
        data[at + 1] = std::uint8_t(v >> 16);
        data[at + 2] = std::uint8_t(v >> 8);
        data[at + 3] = std::uint8_t(v);
    }
    std::vector<std::uint8_t> data;
};

struct Tag {
    char sig[5];
    std::vector<std::uint8_t> body;
};

std::vector<std::uint8_t> xyz_type(double x, double y, double z) {
    Bytes b;
    b.sig("XYZ ");
    b.u32(0);
    b.s15f16(x);
    b.s15f16(y);
    b.s15f16(z);
    return b.data;
}

// curveType with a single entry: a pure power law, gamma as u8Fixed8Number.
std::vector<std::uint8_t> gamma_curve(double gamma) {
    Bytes b;
    b.sig("curv");
    b.u32(0);
    b.u32(1);
    b.u16(std::uint16_t(std::lround(gamma * 256.0)));
    return b.data;
}

// Version 2 textDescriptionType: ASCII part, empty Unicode and ScriptCode parts.
std::vector<std::uint8_t> description(const std::string& text) {
    Bytes b;
    b.sig("desc");
    b.u32(0);
    b.u32(std::uint32_t(text.size() + 1));
    for (char c : text) b.u8(std::uint8_t(c));
    b.u8(0);
    b.u32(0);      // Unicode language code
    b.u32(0);      // Unicode character count
    b.u16(0);      // ScriptCode code
    b.u8(0);       // ScriptCode count
    b.zeros(67);   // ScriptCode string
    return b.data;
}

std::vector<std::uint8_t> text_type(const std::string& text) {
    Bytes b;
    b.sig("text");
    b.u32(0);
    for (char c : text) b.u8(std::uint8_t(c));
    b.u8(0);
    return b.data;
}

}  // namespace

std::vector<std::uint8_t> make_srgb_like_icc_profile() {
    // Colorants are the sRGB primaries adapted to the D50 connection space;
    // the media white point is D65, as display profiles of this version state it.
    const double gamma = 2.2;
    std::vector<Tag> tags;
    tags.push_back({"desc", description("sRGB-like display, gamma 2.2")});
    tags.push_back({"wtpt", xyz_type(0.9505, 1.0000, 1.0891)});
    tags.push_back({"rXYZ", xyz_type(0.4361, 0.2225, 0.0139)});
    tags.push_back({"gXYZ", xyz_type(0.3851, 0.7169, 0.0971)});
    tags.push_back({"bXYZ", xyz_type(0.1431, 0.0606, 0.7141)});
    tags.push_back({"rTRC", gamma_curve(gamma)});
    tags.push_back({"gTRC", gamma_curve(gamma)});
    tags.push_back({"bTRC", gamma_curve(gamma)});
    tags.push_back({"cprt", text_type("No copyright, use freely")});

    Bytes p;
    // Header (128 bytes); the size is patched in at the end.
    p.u32(0);                 // profile size
    p.u32(0);                 // preferred CMM: none
    p.u32(0x02100000);        // version 2.1.0
    p.sig("mntr");            // display device profile
    p.sig("RGB ");
    p.sig("XYZ ");
    p.u16(2024); p.u16(1); p.u16(1); p.u16(0); p.u16(0); p.u16(0);  // creation date
    p.sig("acsp");
    p.u32(0);                 // primary platform: none
    p.u32(0);                 // flags
    p.u32(0);                 // device manufacturer
    p.u32(0);                 // device model
    p.u32(0); p.u32(0);       // device attributes
    p.u32(0);                 // rendering intent: perceptual
    p.s15f16(0.9642); p.s15f16(1.0); p.s15f16(0.8249);  // PCS illuminant, D50
    p.u32(0);                 // creator
    p.zeros(44);              // profile ID (unused in version 2) and reserved
    // Tag table.
    p.u32(std::uint32_t(tags.size()));
    std::size_t tableAt = p.data.size();
    p.zeros(tags.size() * 12);
    for (std::size_t i = 0; i < tags.size(); ++i) {
        p.pad4();
        std::size_t offset = p.data.size();
        p.data.insert(p.data.end(), tags[i].body.begin(), tags[i].body.end());
        std::size_t e = tableAt + i * 12;
        for (int k = 0; k < 4; ++k) p.data[e + std::size_t(k)] = std::uint8_t(tags[i].sig[k]);
        p.put_u32(e + 4, std::uint32_t(offset));
        p.put_u32(e + 8, std::uint32_t(tags[i].body.size()));
    }
    p.pad4();
    p.put_u32(0, std::uint32_t(p.data.size()));
    return p.data;
}

}  // namespace assets
