#pragma once
// The program's one vector drawer. The platform asks for it on its first
// display switch (made and calibrated there) and lets it go at shutdown;
// the text renderer borrows it in between. The platform cannot name this
// library, so it reaches these through the hooks InstallFontServices puts
// into its service table.

struct TPlatformServices;
class TQzMiniVecDraw;

// The drawer, or null before the first display switch and after shutdown.
TQzMiniVecDraw* GetVecDraw();
// Makes and calibrates the drawer when there is none.
void CreateVecDraw();
void DestroyVecDraw();

// The drawer's making and deletion and the font cache's clearing.
void InstallFontServices(TPlatformServices& services);
