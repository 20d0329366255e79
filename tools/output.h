// What the programs around dweller need to know about their standard output.
#pragma once

// Is standard output a terminal? (dweller-page show: colour or not)
bool out_is_terminal();
// Takes the locale from the environment; does it use UTF-8? (dweller-page:
// UTF-8 glyphs or the ASCII fallback)
bool out_utf8();
