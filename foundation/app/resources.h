#pragma once
// The maker's logo for the about box.
#include <QImage>

// A 32 x 32 picture with transparency, drawn on first use and kept for the life of
// the process. User-interface thread only.
const QImage &LogoImage();
