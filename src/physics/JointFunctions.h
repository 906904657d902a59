#pragma once

// Registers the eleven joint script functions (sliders between objects; slider, hinge and
// hinge-2 motors); returns 0.
int RegisterJointFunctions();
