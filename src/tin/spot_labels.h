// Spot-elevation labels: entities with "LABSPOT" extended data (an elevation 1040, the TIN file it
// came from 1000, where it was taken 1010), brought up to date from a saved TIN.
#pragma once

class MtTIN;

void UpdateSpotLabels(const char* tinPath, MtTIN* tin);
