-- Extra hint: stars twinkle around the hidden hint, each opening through
-- the frames of its sheet and closing again.

SetTexture("twinkle")
SetBlendMode(kBlendAdditiveAlpha)

pAge = Allocate(1)
pLife = Allocate(1)
SetNumParticles(40)

pPosition:Init(dLocus + f2dRadius(fRange(0, 26)))
pLife:Init(fRange(0.5, 0.9))
pScale:Init(fRange(0.6, 1.2))
pColor:Init(fPick(Color(1, 1, 0.85, 1), Color(1, 0.9, 0.5, 1), Color(0.85, 0.95, 1, 1)))

pAge:Anim(pAge + fTimeScale(1))
pFrame:Anim(fFade(pAge / pLife, 0, 0.5, 3.99, 0.5, 0))
Anim(fExpire(fLess(pLife, pAge)))

local rate = NewParticleGenerator()
local emitting = NewTimeout(1.2)

function Update(seconds)
  if not emitting(seconds) then
    CreateParticles(rate(30, seconds * 1000))
  elseif GetParticleCount() == 0 then
    Done()
  end
end
