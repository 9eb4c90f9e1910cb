#pragma once

/// The first steps of `Graphics::init` that belong to the GL flavour of the build, with the window's
/// context current, before anything relies on the entry points it loaded (an old driver lacks some).
/// Each executable links one flavour's definition through its list of sources (the OpenGL ES one has
/// nothing to do; the desktop OpenGL one checks the version, starts GLEW and picks the frame-buffer
/// entry points). Ends the program with a Fatal message when the GL cannot serve the client.
void startGlFlavour();
