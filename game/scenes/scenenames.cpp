/*
 * Reads the conventions packed into layer and window names: scene membership, object kind, display
 * and key-item names, picture names and the "-req-" split. Each function works on a copy of its
 * argument and returns a new string or answer, and MakeDisplayName reuses KeyItemName's two cuts
 * before turning underscores into blanks.
 */
#include "game/scenes/scenenames.h"

bool IsNameInScene(const TString& sceneName, const TString& name)
{
    // Membership example: "scn2-key-x" is in scene "scn2" and not in "scn1"; a name with "scn" but
    // no '-' is compared whole.
    if (name.Find("scn") < 0)
        return true;
    const int dash = name.FindChar('-');
    const TString prefix = dash < 0 ? name : name.Mid(0, dash);
    return prefix.Compare(sceneName) == 0;
}

TObjectKind ObjectKindOf(const TString& name)
{
    static const struct {
        const char* text;
        TObjectKind kind;
    } kKinds[] = {{"pick-", TObjectKind::kOrdinary},
                  {"key-", TObjectKind::kKey},
                  {"hint-", TObjectKind::kHint},
                  {"print-", TObjectKind::kPrint},
                  {"inv-", TObjectKind::kInventory}};
    // Table order decides, not position in the name: "scn1-hint-key-x" is kKey because "key-" is
    // tried before "hint-".
    for (const auto& entry : kKinds)
        if (name.Find(entry.text) >= 0)
            return entry.kind;
    return TObjectKind::kNone;
}

TString KeyItemName(const TString& layerName)
{
    TString item = layerName;
    const int first = item.FindChar('-');
    if (first >= 0)
        item.Erase(0, first + 1);
    const int second = item.FindChar('-', 0, 1);
    if (second > 0)
        item.Erase(0, second + 1);
    return item;
}

TString KeyPictureFolder(const TString& psdFile)
{
    TString folder = psdFile;
    const int first = folder.FindChar('/');
    if (first >= 0)
        folder.Erase(0, first + 1);
    const int last = folder.FindChar('/', TString::kBackwards);
    if (last >= 0)
        folder.Erase(unsigned(last));
    return folder;
}

TString MakeDisplayName(const TString& name)
{
    // The same two cuts as a key item's name, then the underscores.
    TString shown = KeyItemName(name);
    for (int i = 0; i < 2; ++i) {
        const int underscore = shown.FindChar('_');
        if (underscore < 0)
            break;
        shown.Replace("_", " ", 0, unsigned(underscore));
    }
    return shown;
}

TString SilhouettePictureName(const TString& displayName)
{
    TString picture = displayName;
    picture.Replace(".png.", "");
    picture.Replace(".jpg.", "");
    return picture;
}

bool SplitRequirement(const TString& displayName, TString& item, TString& required)
{
    const int at = displayName.Find(kRequirementMarker);
    if (at < 0)
        return false;
    item = displayName.Mid(0, at);
    // 5 is the length of "-req-": "lamp-req-oil" has the marker at 4, giving item "lamp" and
    // required "oil".
    required = displayName.Mid(unsigned(at) + 5);
    return true;
}
