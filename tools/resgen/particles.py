"""Particle property lists."""
import inventory as inv
import pack


def _colour(prefix, rgba, var=(0.0, 0.0, 0.0, 0.0)):
    d = {}
    for name, v in zip(("Red", "Green", "Blue", "Alpha"), rgba):
        d["%sColor%s" % (prefix, name)] = float(v)
    for name, v in zip(("Red", "Green", "Blue", "Alpha"), var):
        d["%sColorVariance%s" % (prefix, name)] = float(v)
    return d


def _emitter(max_particles, duration, life, life_var, angle, angle_var, start, finish, size, size_var,
             end_size, end_size_var, pos_var=(0.0, 0.0), gravity=(0.0, 0.0), speed=0.0, speed_var=0.0,
             radial=0.0, radial_var=0.0, tangential=0.0, tangential_var=0.0, additive=True,
             start_var=(0.0, 0.0, 0.0, 0.0), finish_var=(0.0, 0.0, 0.0, 0.0), spin=(0.0, 0.0, 0.0, 0.0),
             emitter_type=0, radius=None):
    d = {
        "maxParticles": int(max_particles),
        "angle": float(angle), "angleVariance": float(angle_var),
        "duration": float(duration),
        "blendFuncSource": 770, "blendFuncDestination": 1 if additive else 771,
    }
    d.update(_colour("start", start, start_var))
    d.update(_colour("finish", finish, finish_var))
    d.update({
        "startParticleSize": float(size), "startParticleSizeVariance": float(size_var),
        "finishParticleSize": float(end_size), "finishParticleSizeVariance": float(end_size_var),
        "sourcePositionx": 0.0, "sourcePositiony": 0.0,
        "sourcePositionVariancex": float(pos_var[0]), "sourcePositionVariancey": float(pos_var[1]),
        "rotationStart": float(spin[0]), "rotationStartVariance": float(spin[1]),
        "rotationEnd": float(spin[2]), "rotationEndVariance": float(spin[3]),
        "emitterType": int(emitter_type),
    })
    if emitter_type == 0:
        d.update({
            "gravityx": float(gravity[0]), "gravityy": float(gravity[1]),
            "speed": float(speed), "speedVariance": float(speed_var),
            "radialAcceleration": float(radial), "radialAccelVariance": float(radial_var),
            "tangentialAcceleration": float(tangential), "tangentialAccelVariance": float(tangential_var),
            "rotationIsDir": False,
        })
    else:
        d.update({
            "maxRadius": float(radius[0]), "maxRadiusVariance": float(radius[1]),
            "minRadius": float(radius[2]),
            "rotatePerSecond": float(radius[3]), "rotatePerSecondVariance": float(radius[4]),
        })
    d.update({"particleLifespan": float(life), "particleLifespanVariance": float(life_var)})
    return d


def definitions():
    P = {}
    # star pop (burst) and rising menu bubbles: upward drift, short life, finite
    P["tessar.plist"] = _emitter(
        24, 0.25, 0.9, 0.3, 90, 70, (0.75, 0.9, 1.0, 0.95), (0.6, 0.85, 1.0, 0.0), 14, 6, 6, 3,
        pos_var=(8, 8), gravity=(0, 160), speed=90, speed_var=40, additive=False,
        start_var=(0.1, 0.1, 0.0, 0.05))
    # item hint: a spark circling the item bar (radius mode), endless; the
    # ring stays small so the trail keeps to the bar
    P["tooltail.plist"] = _emitter(
        120, -1, 0.6, 0.15, 0, 0, (1.0, 0.9, 0.45, 1.0), (1.0, 0.55, 0.1, 0.0), 14, 4, 3, 2,
        emitter_type=1, radius=(6, 0, 6, 360, 0))
    # flame on the armed bomb, endless
    P["bombfire.plist"] = _emitter(
        90, -1, 0.55, 0.2, 90, 12, (1.0, 0.75, 0.25, 0.95), (1.0, 0.2, 0.05, 0.0), 18, 6, 6, 3,
        pos_var=(3, 2), gravity=(0, 0), speed=60, speed_var=15, spin=(0, 90, 0, 90))
    # explosion at the bombed star, finite
    P["bombedfire.plist"] = _emitter(
        80, 0.15, 0.7, 0.25, 0, 360, (1.0, 0.7, 0.3, 1.0), (0.35, 0.3, 0.3, 0.0), 26, 10, 40, 10,
        pos_var=(6, 6), gravity=(0, -40), speed=140, speed_var=60, radial=-60,
        start_var=(0.0, 0.2, 0.1, 0.0), spin=(0, 180, 0, 180))
    # praise trail behind the fish, short and finite
    P["fishtessar.plist"] = _emitter(
        16, 0.2, 0.8, 0.2, 180, 30, (0.7, 0.95, 1.0, 0.9), (1.0, 1.0, 1.0, 0.0), 14, 5, 4, 2,
        pos_var=(6, 8), gravity=(0, 30), speed=40, speed_var=15)
    # star burst on an earned star, finite
    P["winstar.plist"] = _emitter(
        40, 0.2, 0.9, 0.3, 0, 360, (1.0, 0.95, 0.55, 1.0), (1.0, 0.75, 0.2, 0.0), 18, 6, 6, 3,
        gravity=(0, -120), speed=170, speed_var=60, spin=(0, 180, 0, 360), start_var=(0.0, 0.05, 0.2, 0.0))
    # sparkle at the rate button, endless (removed by tag)
    P["tail.plist"] = _emitter(
        40, -1, 0.8, 0.3, 90, 180, (1.0, 1.0, 0.8, 0.9), (1.0, 0.8, 0.4, 0.0), 10, 5, 2, 1,
        pos_var=(16, 16), gravity=(0, 10), speed=12, speed_var=6)
    for name, tex in inv.PARTICLES.items():
        P[name]["textureFileName"] = tex
    return P


def plist_files():
    defs = definitions()
    out = {}
    for name in inv.PARTICLES:
        d = defs[name]
        if d["emitterType"] not in (0, 1) or d["particleLifespan"] == 0:
            raise ValueError(name)
        out[name] = pack.plist_bytes({k: d[k] for k in sorted(d)})
    return out
