-- Fingerprint: a puff of dusting powder settles over the print, specks of
-- four shapes, and drifts down as it fades.

SetTexture("dust")
SetBlendMode(kBlendNormal)

pVelocity = Allocate(2)
pAge = Allocate(1)
pLife = Allocate(1)
SetNumParticles(90)

pPosition:Init(dLocus + fVec(fRange(-18, 18), fRange(-24, 24)))
pVelocity:Init(fVec(fRange(-6, 6), fRange(-4, 2)))
pFrame:Init(fPick(0, 1, 2, 3))
pLife:Init(fRange(0.9, 1.5))
pScale:Init(fRange(0.5, 1))
pColor:Init(Color(0.55, 0.5, 0.45, 0))

SetUpGravity(30)
pAge:Anim(pAge + fTimeScale(1))
pPosition:Anim(pPosition + fTimeScale(pVelocity))
pColor:Anim(fAlpha(Color(0.55, 0.5, 0.45, 1), fFade(pAge / pLife, 0, 0.2, 0.85, 0.8, 0)))
Anim(fExpire(fLess(pLife, pAge)))

local rate = NewParticleGenerator()
local emitting = NewTimeout(0.6)

function Update(seconds)
  if not emitting(seconds) then
    CreateParticles(rate(140, seconds * 1000))
  elseif GetParticleCount() == 0 then
    Done()
  end
end
