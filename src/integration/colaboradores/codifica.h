#pragma once
// The line codec of the remote-installation files (.envkelvo / .retkelvo).
//
// Codifica: each character's 8-bit code (Windows-1252) becomes 16 binary
// digits: for the masks 4, 2, 128, 1, 8, 64, 32, 16 in this order the bit
// itself, each followed by a random noise digit.  The binary text is cut into
// groups of 8 digits (digit k weighs 2^(k-1)), each written as two upper-case
// hexadecimal digits: four hexadecimal digits per character, different every
// time the same line is encoded.
//
// Decodifica reverses it, ignoring the noise; anything malformed (a character
// that is no hexadecimal digit, a length that is not a whole number of
// characters) gives an empty text.

#include <QString>

namespace kelvo {

QString Codifica(const QString &linha);
QString Decodifica(const QString &linha);

} // namespace kelvo
