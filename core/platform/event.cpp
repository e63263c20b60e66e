/*
 * Builds engine events and turns the window system's key codes and mouse key-state bits into the
 * engine's key codes and modifier flags.
 */
#include "core/platform/event.h"

#include "core/os/window/messages.h"

void MakeEvent(TEvent& event, int32_t type, int32_t x, int32_t y, int32_t key, int32_t flags)
{
    event.type = type;
    event.key = key;
    // The cast through uint16_t keeps the low 16 bits, and the signed cast sign-extends them. For
    // example, 0x1FFFF becomes -1 and 40000 becomes -25536.
    event.x = static_cast<int16_t>(static_cast<uint16_t>(x));
    event.y = static_cast<int16_t>(static_cast<uint16_t>(y));
    event.flags = flags;
}

int32_t VirtualKeyToChar(int virtualKey)
{
    struct TMapping {
        int vk;
        int32_t code;
    };
    static constexpr TMapping kMappings[] = {
        {os::kVkUp, kKeyUp},         {os::kVkDown, kKeyDown},     {os::kVkLeft, kKeyLeft},
        {os::kVkRight, kKeyRight},   {os::kVkInsert, kKeyInsert}, {os::kVkPrior, kKeyPageUp},
        {os::kVkNext, kKeyPageDown}, {os::kVkDelete, kKeyDelete}, {os::kVkMultiply, '*'},
        {os::kVkAdd, '+'},           {os::kVkOemPlus, '+'},       {os::kVkSeparator, 10},
        {os::kVkSubtract, '-'},      {os::kVkOemMinus, '-'},      {os::kVkDecimal, '.'},
        {os::kVkOemPeriod, '.'},     {os::kVkDivide, '/'},        {os::kVkOem2, '/'},
        {os::kVkOem1, ';'},          {os::kVkOemComma, ','},      {os::kVkOem3, '`'},
        {os::kVkOem4, '['},          {os::kVkOem5, '\\'},         {os::kVkOem6, ']'},
        {os::kVkOem7, '\''},
    };
    // Keypad digits are tested as a run of ten codes from numpad 0, so the offset gives the digit:
    // numpad 7 returns '7'.
    if (virtualKey >= os::kVkNumpad0 && virtualKey <= os::kVkNumpad0 + 9)
        return '0' + (virtualKey - os::kVkNumpad0);
    for (const TMapping& mapping : kMappings) {
        if (mapping.vk == virtualKey)
            return mapping.code;
    }
    // Any key not in the table or the keypad run is returned unchanged.
    return virtualKey;
}

int32_t MouseKeyFlags(uintptr_t keyState)
{
    int32_t flags = 0;
    // Only Shift and Control are read; the button bits and other key-state bits add nothing.
    if (keyState & os::kMkShift)
        flags |= kModShift;
    if (keyState & os::kMkControl)
        flags |= kModControl;
    return flags;
}
