#pragma once

// The program icon as SVG, written from the painting. It needs Qt SVG; a
// build without it offers the PNGs only (svg_icon_none.cpp).

class QString;

// Whether this build can write the SVG.
bool canWriteSvgIcon();

// Writes the icon, on its 32-unit design grid, to the file; false with a
// message in *error where that fails.
bool writeSvgIcon(const QString& file, QString* error);
