#pragma once

// Registers the eight piece templates under "Prefabs/Tile/...": each an object carrying its
// shape's component with its type set, and no cells yet.
void RegisterTileTemplates();
