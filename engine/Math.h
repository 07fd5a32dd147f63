#pragma once
// Vector maths shared by the whole game. Euler angles are degrees, applied z, then x, then y
// (rotation = Ry * Rx * Rz); a positive turn about y takes +z towards +x.
#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

Quat EulerToQuat(const Vec3& degrees);
// Euler angles of a rotation, each in [0, 360).
Vec3 QuatToEuler(const Quat& q);
// Wraps an angle in degrees into [0, 360).
float Repeat360(float degrees);
Mat4 TRS(const Vec3& position, const Quat& rotation, const Vec3& scale);
bool IsFinite(const Vec3& v);

}  // namespace engine
