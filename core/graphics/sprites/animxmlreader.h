#pragma once
// Reads an animation description written as XML (plain or ZXML):
//
//   <sequence name=".." source="..">
//     <img name="sheet.png" mask="sheet_mask.png" regx=".." regy=".." w=".." h=".."/>
//     <framelist>
//       <frame name=".." x=".." y=".." w=".." h=".." regx=".." regy=".."
//              alpha="0.5" xform="a b c d e f">
//         <anchor name=".." x=".." y=".."/>
//       </frame>
//     </framelist>
//     <script luascript="..">or the script as the element's text</script>
//   </sequence>
//
// Numbers are read as atoi/atof of the attribute text (a missing attribute
// is 0). A frame without "regx" repeats the previous frame's registration
// and one without "xform" its transform; the first frame starts at (0, 0)
// and no transform. Without a script element the default script is made.

#include "core/graphics/sprites/animsequence.h"

// Fills `sequence` from the file `path`; log lines name
// sequence.mFileName. False when the sequence, image or frame list element
// is missing or there are no frames (each logged); reading goes on past a
// missing image or frame list, so what was there is filled in.
bool ReadAnimationXml(const TString& path, TAnimSequence& sequence);
