-- The find trail: a spark flies from the found object to the list, shedding
-- embers that cool from white through gold to red as they fade.

SetTexture("mote")
SetBlendMode(kBlendAdditiveAlpha)

pVelocity = Allocate(2)
pAge = Allocate(1)
pLife = Allocate(1)
SetNumParticles(160)

pPosition:Init(dLocus + f2dRadius(fRange(0, 3)))
pVelocity:Init(f2dRadius(fRange(5, 25)))
pLife:Init(fRange(0.3, 0.6))
pScale:Init(fRange(0.3, 0.7))
pColor:Init(Color(1, 1, 0.8, 0))

pAge:Anim(pAge + fTimeScale(1))
pPosition:Anim(pPosition + fTimeScale(pVelocity))
pColor:Anim(fAlpha(fFade(pAge / pLife, Color(1, 1, 0.8, 1), 1, Color(1, 0.45, 0.1, 1)),
                   fFade(pAge / pLife, 1, 1, 0)))
Anim(fExpire(fLess(pLife, pAge)))

local rate = NewParticleGenerator()
local emitting = NewTimeout(2)

function Update(seconds)
  if not emitting(seconds) then
    CreateParticles(rate(120, seconds * 1000))
  elseif GetParticleCount() == 0 then
    Done()
  end
end
