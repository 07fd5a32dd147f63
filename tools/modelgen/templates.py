"""Template (node tree) building blocks in the format of docs/ASSETS.md, and the materials."""


def _r(v):
    r = round(float(v), 4)
    return 0 if r == 0 else (int(r) if r == int(r) else r)


def vec(v):
    return [_r(x) for x in v]


def node(name, position=None, euler=None, scale=None, components=None, children=None, active=True, layer=None):
    d = {"name": name}
    if not active:
        d["active"] = False
    if layer:
        d["layer"] = layer
    if position is not None and any(abs(x) > 1e-9 for x in position):
        d["position"] = vec(position)
    if euler is not None and any(abs(x) > 1e-9 for x in euler):
        d["euler"] = vec(euler)
    if scale is not None and any(abs(x - 1.0) > 1e-9 for x in scale):
        d["scale"] = vec(scale)
    if components:
        d["components"] = components
    if children:
        d["children"] = children
    return d


def mesh_renderer(mesh, materials):
    return {"class": "MeshRenderer", "fields": {"mesh": mesh, "materials": list(materials)}}


def box_collider(center, size, trigger=False):
    fields = {"center": vec(center), "size": vec(size)}
    if trigger:
        fields["isTrigger"] = True
    return {"class": "BoxCollider", "fields": fields}


def bounds_collider(lo, hi, trigger=False):
    c = [(lo[i] + hi[i]) / 2.0 for i in range(3)]
    s = [hi[i] - lo[i] for i in range(3)]
    return box_collider(c, s, trigger)


def car_model_info(wheel_radius, wheel_base, track):
    return {"class": "CarModelInfo",
            "fields": {"wheelRadius": _r(wheel_radius), "wheelBase": _r(wheel_base), "track": _r(track)}}


# Materials: colour multiplies the vertex colours; palette textures are sampled at cell centres.
MATERIALS = {
    "Materials/Cars_Mobile": {"color": [1, 1, 1, 1], "texture": "Textures/Cars_Palette", "palette": True},
    # The body while the brake pedal is down: the same palette with the brake cells lit.
    "Materials/Cars_Mobile_Break": {"color": [1, 1, 1, 1], "texture": "Textures/Cars_Palette_Break",
                                    "palette": True},
    "Materials/Cars_Ghost": {"color": [0.55, 0.85, 1.0, 0.45], "texture": "Textures/Cars_Palette",
                             "emissive": [0.08, 0.16, 0.22], "transparent": True, "palette": True},
    "Materials/Cars_BrakeLamp": {"color": [1.0, 0.22, 0.16, 0.85], "emissive": [1.0, 0.2, 0.12],
                                 "transparent": True, "unlit": True},
    "Materials/Cars_Beacon": {"color": [1, 1, 1, 1], "emissive": [0.6, 0.6, 0.6], "unlit": True},
    "Materials/Shadow_Blob": {"color": [0, 0, 0, 1], "transparent": True, "unlit": True},
    "Materials/Shield": {"color": [0.35, 0.82, 1.0, 0.3], "emissive": [0.2, 0.5, 0.7], "transparent": True,
                         "unlit": True},
    "Materials/Shield2": {"color": [1.0, 0.55, 0.2, 0.35], "emissive": [0.7, 0.35, 0.1], "transparent": True,
                          "unlit": True},
    "Materials/VertexColor": {"color": [1, 1, 1, 1]},
    # Ground and lawn meshes carry 0..1 coordinates per 5 m tile, so these need no scale. Both are
    # drawn after what stands on them (the markings on them are raised 1 to 2 cm).
    "Materials/Ground_Asphalt": {"color": [1, 1, 1, 1], "texture": "Textures/Asphalt", "drawnLast": True},
    "Materials/Grass": {"color": [1, 1, 1, 1], "texture": "Textures/Grass", "drawnLast": True},
    "Materials/Line_Y": {"color": [1.0, 0.82, 0.1, 1], "emissive": [0.3, 0.24, 0.02]},
    "Materials/Line_G": {"color": [0.25, 0.95, 0.35, 1], "emissive": [0.08, 0.4, 0.12]},
    "Materials/Line_Arrow": {"color": [0.95, 0.95, 0.95, 1], "emissive": [0.2, 0.2, 0.2]},
    "Materials/Guide_Arrow": {"color": [0.35, 1.0, 0.45, 1], "emissive": [0.15, 0.5, 0.2]},
    "Materials/Item_Glow": {"color": [1, 1, 1, 1], "emissive": [0.12, 0.1, 0.05]},
    "Materials/Billboard": {"color": [1, 1, 1, 1], "texture": "Textures/Billboard_Sheet", "offset": [0, 0],
                            "scale": [0.5, 0.33333334]},
}
