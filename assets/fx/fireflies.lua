-- Fireflies over the mere: they rise from the water along the emitter's
-- line, wander, glow up and fade. Runs for as long as its sprite lives.

SetTexture("mote")
SetBlendMode(kBlendAdditiveAlpha)

pVelocity = Allocate(2)
pAge = Allocate(1)
pLife = Allocate(1)
pPhase = Allocate(1)
SetNumParticles(120)

pPosition:Init(dLocus + fVec(fRange(-380, 380), fRange(-20, 20)))
pVelocity:Init(fVec(fRange(-8, 8), fRange(-40, -14)))
pPhase:Init(fRange(0, 6.2832))
pLife:Init(fRange(3, 6))
pScale:Init(fRange(0.3, 0.75))
pColor:Init(Color(0.75, 1, 0.45, 0))

pAge:Anim(pAge + fTimeScale(1))
pPosition:Anim(pPosition + fTimeScale(pVelocity + f2dRotation(pAge * 2 + pPhase) * 14))
pColor:Anim(fAlpha(Color(0.75, 1, 0.45, 1), fFade(pAge / pLife, 0, 0.2, 0.9, 0.5, 0.6, 0.3, 0)))
Anim(fExpire(fLess(pLife, pAge)))

local rate = NewParticleGenerator()

function Update(seconds)
  CreateParticles(rate(24, seconds * 1000))
end
