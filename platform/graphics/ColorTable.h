// TColorTable: a value per colour (0x00RRGGBB), for counting and mapping a picture's colours.
//
// An open-addressing hash table: one probe for most look-ups, no allocation per colour, so a
// picture's runs are counted or mapped at a few instructions each. It grows (doubling) when
// half full. Keys are 24-bit colours; the caller masks alpha off before asking.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qel
{

template <class TValue> class TColorTable
{
public:
    TColorTable() { Resize(8); }

    // The value of rgb, value-initialised when rgb is new.
    TValue &operator[](uint32_t rgb)
    {
        size_t i = Slot(rgb);
        while (FKeys[i] != rgb) {
            if (FKeys[i] == kEmpty) {
                if (2 * (FUsed + 1) > FKeys.size()) {
                    Resize(FBits + 1);
                    return (*this)[rgb];
                }
                FKeys[i] = rgb;
                FValues[i] = TValue{};
                ++FUsed;
                break;
            }
            i = (i + 1) & (FKeys.size() - 1);
        }
        return FValues[i];
    }

    // The value of rgb, or nullptr when rgb is not in the table.
    const TValue *Find(uint32_t rgb) const
    {
        for (size_t i = Slot(rgb);; i = (i + 1) & (FKeys.size() - 1)) {
            if (FKeys[i] == rgb)
                return &FValues[i];
            if (FKeys[i] == kEmpty)
                return nullptr;
        }
    }

    size_t Size() const { return FUsed; }

    // f(rgb, value) for every colour, in no particular order.
    template <class F> void ForEach(F f) const
    {
        for (size_t i = 0; i < FKeys.size(); ++i)
            if (FKeys[i] != kEmpty)
                f(FKeys[i], FValues[i]);
    }

private:
    static constexpr uint32_t kEmpty = 0xFF000000u; // no 24-bit colour
    std::vector<uint32_t> FKeys;
    std::vector<TValue> FValues;
    size_t FUsed = 0;
    int FBits = 0;

    size_t Slot(uint32_t rgb) const
    {
        return size_t((uint64_t(rgb) * 0x9E3779B97F4A7C15ull) >> (64 - FBits));
    }

    void Resize(int bits)
    {
        std::vector<uint32_t> keys(size_t(1) << bits, kEmpty);
        std::vector<TValue> values(size_t(1) << bits);
        keys.swap(FKeys);
        values.swap(FValues);
        FBits = bits;
        FUsed = 0;
        for (size_t i = 0; i < keys.size(); ++i)
            if (keys[i] != kEmpty)
                (*this)[keys[i]] = values[i];
    }
};

} // namespace qel
