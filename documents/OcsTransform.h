#pragma once

// DXF object coordinate systems. Planar entities (circles, arcs, light-weight
// and 2-D polylines, inserts) store their points in the system of their
// extrusion direction N; the arbitrary-axis algorithm gives its x and y axes.

// The world coordinates of the OCS point p under the extrusion direction n.
// n need not be unit length; a zero-length or non-finite n counts as (0, 0, 1).
void ocsToWcs(const double p[3], const double n[3], double out[3]);

// Whether n points to the other side of the drawing plane (its z is negative).
bool isDownwardExtrusion(const double n[3]);
