/*
 * Defines the virtual destructor, so deleting through the interface destroys the derived laser.
 */
#include "lasers/LaserInterFace.h"

LaserInterFace::~LaserInterFace() = default;
